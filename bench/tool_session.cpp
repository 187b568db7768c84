/*
 * Starts a program on the slave of a pseudo-terminal and plays the terminal at the master.
 * Everything hangs on pump(): it reads the output, feeds it to the emulated screen and sends the
 * screen's replies back. The waiting methods call it in a loop, so the screen moves on only while
 * one of them runs. The exit status is set once, by reap(), and afterwards tells the other methods
 * that there is no process left to wait for or kill.
 */
#include "tool_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kz417::bench {

ToolSession::ToolSession(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment)
    : terminal_(25, 80), screen_(25, 80) {
  std::vector<std::string> argumentStrings{program};
  argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environmentStrings{"TERM=xterm-256color", "LC_CTYPE=C.UTF-8"};
  if (const char* path = std::getenv("PATH")) environmentStrings.push_back(std::string("PATH=") + path);
  environmentStrings.insert(environmentStrings.end(), environment.begin(), environment.end());
  std::vector<char*> argv;
  // The pointers lead into the strings, so both string vectors must be complete before this and
  // live until posix_spawn() returns.
  for (auto& argument : argumentStrings) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& variable : environmentStrings) envp.push_back(variable.data());
  envp.push_back(nullptr);

  // A session of its own with the pseudo-terminal as its controlling
  // terminal: opening it after setsid, without O_NOCTTY, makes it so.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The new session is set up before the file actions run. Descriptors 1 and 2 are then copies of
  // this one.
  posix_spawn_file_actions_addopen(&actions, 0, terminal_.slavePath().c_str(), O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_adddup2(&actions, 0, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  // An empty mask and default actions for every signal: the program would otherwise inherit what
  // the benchmark blocks or ignores.
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigfillset(&defaults);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  startTime_ = monotonicSeconds();
  const int failed = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn() returns the error number itself, so errno is not consulted.
  if (failed != 0) throw std::runtime_error("Cannot start " + program + ": " + std::strerror(failed));
}

ToolSession::~ToolSession() {
  if (!exitStatus_) {
    kill(pid_, SIGKILL);
    // Waits without WNOHANG, so that no zombie is left behind.
    reap(0);
  }
}

// Collects the exit status and resource usage together. With WNOHANG it returns false while the
// program runs. A program killed by signal 9 gives 128 + 9 = 137.
bool ToolSession::reap(int options) {
  int status = 0;
  const pid_t done = wait4(pid_, &status, options, &usage_);
  if (done != pid_) return false;
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

bool ToolSession::pump(double timeout) {
  pollfd ready{terminal_.master(), POLLIN, 0};
  // Rounds up to whole milliseconds, so a wait of 0.2 ms becomes 1 ms and not a busy loop; 0 stays
  // 0 and only looks.
  const int milliseconds = static_cast<int>(std::max(0.0, timeout) * 1000 + 0.999);
  if (poll(&ready, 1, milliseconds) <= 0 || (ready.revents & POLLIN) == 0) return false;
  bool any = false;
  char bytes[65536];
  // Drains the master until read() has nothing more, which works because it is non-blocking.
  for (;;) {
    const ssize_t count = read(terminal_.master(), bytes, sizeof bytes);
    if (count <= 0) break;
    lastOutputTime_ = monotonicSeconds();
    bytesReceived_ += static_cast<std::size_t>(count);
    screen_.feed(bytes, static_cast<std::size_t>(count));
    any = true;
  }
  const std::string replies = screen_.takeReplies();
  // A program that asks for the terminal's status may wait for the answer, so it goes out in the
  // same call.
  if (!replies.empty()) writeAll(terminal_.master(), replies.data(), replies.size());
  return any;
}

void ToolSession::settle(double quiet, double timeout) {
  const double deadline = monotonicSeconds() + timeout;
  // One silent pump() of the full quiet time ends the loop; the deadline is looked at only between
  // pumps.
  while (monotonicSeconds() < deadline && pump(quiet)) {
  }
}

bool ToolSession::waitFor(const std::function<bool()>& condition, double timeout) {
  const double deadline = monotonicSeconds() + timeout;
  for (;;) {
    if (condition()) return true;
    const double left = deadline - monotonicSeconds();
    if (left <= 0) return false;
    // Waits in slices of at most 0.05 s, so conditions that change without output are noticed too.
    // The exit is checked only after a silent slice.
    if (!pump(std::min(left, 0.05)) && !exitStatus_ && reap(WNOHANG)) {
      // The program may have written its last output between the silent slice and its exit, so
      // that is read before the final verdict.
      pump(0);
      return condition();
    }
  }
}

bool ToolSession::promptShown(int row, std::string_view prompt) {
  // A prompt of 20 characters must leave the cursor in column 21; text further along the row does
  // not matter.
  return screen_.rowText(row).compare(0, prompt.size(), prompt) == 0 && screen_.cursorRow() == row &&
         screen_.cursorColumn() == static_cast<int>(prompt.size()) + 1;
}

bool ToolSession::waitForPrompt(int row, std::string_view prompt, double timeout) {
  return waitFor([&] { return promptShown(row, prompt); }, timeout);
}

void ToolSession::type(std::string_view bytes) { writeAll(terminal_.master(), bytes.data(), bytes.size()); }

std::optional<int> ToolSession::waitForExit(double timeout) {
  const double deadline = monotonicSeconds() + timeout;
  while (!exitStatus_) {
    if (reap(WNOHANG)) break;
    if (monotonicSeconds() >= deadline) return std::nullopt;
    // Keeps reading while it waits: a program blocked on a full terminal buffer could never exit.
    pump(0.01);
  }
  // Takes in what was still buffered at the exit, so the screen and byte count are final.
  while (pump(0)) {
  }
  return exitStatus_;
}

bool ToolSession::keysGoStraightIn() {
  // Asking at the master yields the settings of the terminal the program uses.
  termios settings{};
  return tcgetattr(terminal_.master(), &settings) == 0 && (settings.c_lflag & (ICANON | ECHO)) == 0;
}

}  // namespace kz417::bench
