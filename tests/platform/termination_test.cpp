// A terminating signal ends the run from inside a wait on the clock, so a
// download in progress is cut short and the terminal is restored.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "console/run_ended.h"
#include "platform/monotonic_clock.h"
#include "platform/termination.h"

namespace kz417 {
namespace {

// Runs in the death test's own process: the flag it sets stays there.
[[noreturn]] void waitLongAndSignalMidway(int signal) {
  installTerminationHandlers();
  std::thread sender([signal] {
    // Blocked here, so the signal interrupts the main thread's sleep.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(getpid(), signal);
  });
  sender.detach();
  MonotonicClock clock;
  const double start = clock.now();
  try {
    clock.waitUntil(start + 60.0);
  } catch (const RunEnded& end) {
    // Well before the deadline: the sleep was cut short by the signal.
    std::_Exit(clock.now() - start < 30.0 ? end.exitStatus : 1);
  }
  std::_Exit(0);
}

TEST(TerminationDeathTest, SignalDuringAClockWaitEndsTheRunWith128PlusSignal) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    EXPECT_EXIT(waitLongAndSignalMidway(signal), ::testing::ExitedWithCode(128 + signal), "") << signal;
  }
}

TEST(TerminationDeathTest, SignalBeforeAWaitEndsItAtOnce) {
  EXPECT_EXIT(
      {
        installTerminationHandlers();
        raise(SIGTERM);
        if (terminationSignal() != SIGTERM) std::_Exit(1);
        MonotonicClock clock;
        try {
          clock.waitUntil(clock.now() - 1.0);  // a deadline already past still looks at the flag
        } catch (const RunEnded& end) {
          std::_Exit(end.exitStatus);
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "");
}

TEST(Termination, NoSignalNoEnd) {
  EXPECT_FALSE(terminationSignal().has_value());
  EXPECT_NO_THROW(throwIfTerminationRequested());
}

}  // namespace
}  // namespace kz417
