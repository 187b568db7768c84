#pragma once

// Linux only: the Windows tests never include it.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kz417::testing {

// How a program the tests start is set up: where its standard streams go,
// its session, its environment. Every child starts with the default action
// for the signals that end a program and none of them blocked, whatever the
// test process has.
struct ChildSetup {
  // The descriptors that become its standard input, output and error; -1
  // keeps the test's own.
  int input = -1;
  int output = -1;
  int error = -1;
  // A session of its own, so no controlling terminal; then this terminal,
  // if given, becomes its controlling terminal.
  bool ownSession = false;
  int controllingTerminal = -1;
  // The whole environment ("NAME=value"); nothing: the test's own.
  std::optional<std::vector<std::string>> environment;
};

// The exit status a wait status tells, one convention for every test: the
// program's own status, or -n for a program killed by signal n. A program
// that catches signal n and exits with 128 + n says so itself: the two stay
// apart.
int exitStatusOf(int waitStatus);

// A program started by a test (the program's path first in ARGUMENTS); killed
// and reaped when it goes, unless it has ended. Throws std::runtime_error
// when it cannot be started.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const std::vector<std::string>& arguments, const ChildSetup& setup);
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Its exit status (exitStatusOf) once it has ended; looks without waiting.
  std::optional<int> exitStatus();
  // Waits at most TIMEOUT for it to end.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);
  // Sends a signal while it runs.
  void signal(int signal);
  // Kills it (SIGKILL) and reaps it, unless it has ended.
  void stop();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace kz417::testing
