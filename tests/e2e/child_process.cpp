/*
 * Starts a program with fork and exec and keeps track of its end. The constructor builds the
 * argument and environment arrays, forks, and in the child arranges session, streams and signals
 * before exec, while the parent keeps only the pid. Polling, waiting, signalling and stopping
 * share one cached status, filled by the first successful waitpid, so that a reaped pid is neither
 * waited for nor signalled again.
 */
#include "e2e/child_process.h"

#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <thread>
#include <utility>

namespace kz417::testing {

namespace {

// The pointers lead into WORDS itself, which must outlive them unchanged; exec needs the closing
// null.
std::vector<char*> pointersTo(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

int exitStatusOf(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) return -WTERMSIG(waitStatus);
  return WEXITSTATUS(waitStatus);
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const ChildSetup& setup) {
  // Everything the child needs is made before fork.
  std::vector<std::string> argumentStrings = arguments;
  std::vector<char*> argv = pointersTo(argumentStrings);
  std::vector<std::string> environmentStrings = setup.environment.value_or(std::vector<std::string>{});
  std::vector<char*> envp = pointersTo(environmentStrings);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ > 0) return;
  // setsid comes before TIOCSCTTY, since only a session leader without a controlling terminal can
  // take one.
  if (setup.ownSession) setsid();
  if (setup.ownSession && setup.controllingTerminal >= 0) ioctl(setup.controllingTerminal, TIOCSCTTY, 0);
  if (setup.input >= 0) dup2(setup.input, STDIN_FILENO);
  if (setup.output >= 0) dup2(setup.output, STDOUT_FILENO);
  if (setup.error >= 0) dup2(setup.error, STDERR_FILENO);
  // Exec resets caught signals by itself, but ignored ones and the blocked mask would pass to the
  // new program.
  for (int ending : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(ending, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (setup.environment)
    execve(argv[0], argv.data(), envp.data());
  else
    execv(argv[0], argv.data());
  // Reached only when exec fails: the parent then sees status 127, not an exception. _exit skips
  // the exit handlers and stream buffers copied from the test process.
  _exit(127);
}

ChildProcess::~ChildProcess() { stop(); }

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(std::exchange(other.status_, std::nullopt)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    stop();
    pid_ = std::exchange(other.pid_, -1);
    status_ = std::exchange(other.status_, std::nullopt);
  }
  return *this;
}

std::optional<int> ChildProcess::exitStatus() {
  if (!status_ && pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = exitStatusOf(status);
  }
  return status_;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!exitStatus() && pid_ > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return status_;
}

void ChildProcess::signal(int signal) {
  if (pid_ > 0 && !exitStatus()) kill(pid_, signal);
}

void ChildProcess::stop() {
  if (pid_ > 0 && !exitStatus()) {
    kill(pid_, SIGKILL);
    int status = 0;
    if (waitpid(pid_, &status, 0) == pid_) status_ = exitStatusOf(status);
  }
}

}  // namespace kz417::testing
