#include "platform/linux/termination.h"

#include <fcntl.h>
#include <pthread.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <ctime>
#include <optional>
#include <utility>


namespace kz417 {

namespace {

volatile std::sig_atomic_t requestedSignal = 0;
// The pipe the handler writes to; never read, so it stays readable once a
// terminating signal came and every wait after it ends at once too.
int wakeRead = -1;
volatile std::sig_atomic_t wakeWrite = -1;

extern "C" void recordTerminationSignal(int signal) {
  if (requestedSignal == 0) requestedSignal = signal;
  const int savedErrno = errno;
  const char byte = 1;
  // Non-blocking: a full pipe is readable already.
  if (wakeWrite >= 0) (void)!write(wakeWrite, &byte, 1);
  errno = savedErrno;
}

double monotonicNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The time left until DEADLINE, rounded up to whole nanoseconds; none for
// a deadline that never comes.
std::optional<timespec> timeLeft(double deadline) {
  if (!std::isfinite(deadline)) return std::nullopt;
  const double left = std::max(0.0, deadline - monotonicNow());
  // A day at most: beyond that the wait simply looks again.
  const double bounded = std::min(left, 86400.0);
  double whole = 0;
  const double fraction = std::modf(bounded, &whole);
  timespec span{static_cast<time_t>(whole), static_cast<long>(std::ceil(fraction * 1e9))};
  if (span.tv_nsec >= 1000000000L) {
    span.tv_sec += 1;
    span.tv_nsec -= 1000000000L;
  }
  return span;
}

enum class Woken { Descriptor, Terminated, Other };

// One wait on the pipe and DESCRIPTOR (none when negative) up to DEADLINE.
Woken waitOnce(int descriptor, double deadline) {
  std::array<pollfd, 2> watched{};
  watched[0] = {wakeRead, POLLIN, 0};
  watched[1] = {descriptor, POLLIN, 0};
  const std::optional<timespec> left = timeLeft(deadline);
  const int ready = ppoll(watched.data(), watched.size(), left ? &*left : nullptr, nullptr);
  if (requestedSignal != 0) return Woken::Terminated;
  if (ready > 0 && watched[1].revents != 0) return Woken::Descriptor;
  return Woken::Other;
}

}  // namespace

void installTerminationHandlers() {
  if (wakeRead < 0) {
    std::array<int, 2> ends{-1, -1};
    if (pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) == 0) {
      wakeRead = ends[0];
      wakeWrite = ends[1];
    }
  }
  struct sigaction action {};
  action.sa_handler = recordTerminationSignal;
  // Each handler runs with the other two held back, so the first signal
  // taken is the one the run ends with.
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&action.sa_mask, signal);
  // No SA_RESTART: a blocking call returns EINTR and looks at the flag.
  action.sa_flags = 0;
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
  // A reader that went away (standard error piped into head) ends no
  // download and loses no record entry: the write fails instead.
  std::signal(SIGPIPE, SIG_IGN);
}

std::optional<int> terminationSignal() {
  const int signal = requestedSignal;
  if (signal == 0) return std::nullopt;
  return signal;
}

bool sleepUntilUnlessTerminated(double deadline) {
  for (;;) {
    if (requestedSignal != 0) return false;
    // The clock is read after every wake-up: the sleep ends at the deadline
    // or later, however early ppoll returns.
    if (monotonicNow() >= deadline) return true;
    if (waitOnce(-1, deadline) == Woken::Terminated) return false;
  }
}

InputWait waitForInputUnlessTerminated(int descriptor, double deadline) {
  if (requestedSignal != 0) return InputWait::Terminated;
  switch (waitOnce(descriptor, deadline)) {
    case Woken::Descriptor: return InputWait::Ready;
    case Woken::Terminated: return InputWait::Terminated;
    case Woken::Other: break;
  }
  return InputWait::Elapsed;
}

// SIGINT ends a run with no questions as it ends every other.
void breakEndsRun() {}

std::thread startThreadBesideTheRun(std::function<void()> work) {
  // Blocked before the thread starts, so no signal reaches it in between.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  std::thread thread(std::move(work));
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread;
}

}  // namespace kz417
