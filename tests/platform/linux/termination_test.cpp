// A terminating signal ends the run from inside any wait, at once: a
// download in progress is cut short, a question left, and the terminal is
// restored.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "console/run_ended.h"
#include "platform/linux/clock.h"
#include "platform/linux/termination.h"

namespace kz417 {
namespace {

// When signalAfter last sent its signal, on the monotonic clock: a busy
// machine may give the sender the processor long after its delay.
std::atomic<double> signalSentAt{0.0};

// Sends SIGNAL to this process after a while, from a thread that blocks it,
// so that it lands on the waiting main thread.
void signalAfter(int signal, std::chrono::milliseconds delay) {
  std::thread sender([signal, delay] {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::this_thread::sleep_for(delay);
    signalSentAt = MonotonicClock().now();
    kill(getpid(), signal);
  });
  sender.detach();
}

// Runs in the death test's own process: the flag it sets stays there. The
// exit status tells how it went: 128 + signal when the wait ended soon after
// the signal, 1 when it ended otherwise.
[[noreturn]] void waitLongAndSignalMidway(int signal, bool keyWait) {
  installTerminationHandlers();
  signalAfter(signal, std::chrono::milliseconds(50));
  MonotonicClock clock;
  const double start = clock.now();
  // Soon is well under a second after the signal was sent: the key wait
  // looked at the terminal only every second, a wait that missed the
  // signal would last a minute.
  const auto soon = [&] { return clock.now() - signalSentAt < 0.8; };
  if (keyWait) {
    int keys[2];
    if (pipe(keys) != 0) std::_Exit(2);
    for (;;) {
      const InputWait end = waitForInputUnlessTerminated(keys[0], start + 60.0);
      if (end == InputWait::Terminated) std::_Exit(soon() ? 128 + *terminationSignal() : 1);
      if (end == InputWait::Ready || clock.now() - start > 30.0) std::_Exit(1);
    }
  }
  try {
    clock.waitUntil(start + 60.0);
  } catch (const RunEnded& end) {
    std::_Exit(soon() ? end.exitStatus : 1);
  }
  std::_Exit(1);
}

TEST(TerminationDeathTest, SignalDuringAClockWaitEndsTheRunAtOnceWith128PlusSignal) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    EXPECT_EXIT(waitLongAndSignalMidway(signal, false), ::testing::ExitedWithCode(128 + signal), "") << signal;
  }
}

TEST(TerminationDeathTest, SignalDuringAKeyWaitEndsItAtOnce) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    EXPECT_EXIT(waitLongAndSignalMidway(signal, true), ::testing::ExitedWithCode(128 + signal), "") << signal;
  }
}

// Once a terminating signal came, every wait after it ends at once too:
// the waits on the way out (a device's drain) never hold the end up.
TEST(TerminationDeathTest, EveryWaitAfterTheSignalEndsAtOnce) {
  EXPECT_EXIT(
      {
        installTerminationHandlers();
        raise(SIGTERM);
        MonotonicClock clock;
        const double start = clock.now();
        for (int wait = 0; wait < 3; ++wait) {
          if (sleepUntilUnlessTerminated(start + 60.0)) std::_Exit(1);
          if (waitForInputUnlessTerminated(-1, start + 60.0) != InputWait::Terminated) std::_Exit(1);
        }
        try {
          clock.waitUntil(start + 60.0);
        } catch (const RunEnded& end) {
          std::_Exit(clock.now() - start < 1.0 ? end.exitStatus : 1);
        }
        std::_Exit(1);
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "");
}

// Any other signal (a resize) cuts a key wait short too, so that curses
// can tell of it; the run goes on.
TEST(TerminationDeathTest, AnotherSignalEndsAKeyWaitButNotTheRun) {
  EXPECT_EXIT(
      {
        installTerminationHandlers();
        struct sigaction resized {};
        resized.sa_handler = [](int) {};
        sigaction(SIGWINCH, &resized, nullptr);
        signalAfter(SIGWINCH, std::chrono::milliseconds(50));
        int keys[2];
        if (pipe(keys) != 0) std::_Exit(2);
        MonotonicClock clock;
        const double start = clock.now();
        const InputWait end = waitForInputUnlessTerminated(keys[0], start + 60.0);
        std::_Exit(end == InputWait::Elapsed && clock.now() - start < 30.0 && !terminationSignal() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Termination, AKeyWaitEndsWhenAKeyComesOrAtItsDeadline) {
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  MonotonicClock clock;
  const double deadline = clock.now() + 0.05;
  EXPECT_EQ(waitForInputUnlessTerminated(keys[0], deadline), InputWait::Elapsed);
  EXPECT_GE(clock.now(), deadline);
  ASSERT_EQ(write(keys[1], "k", 1), 1);
  EXPECT_EQ(waitForInputUnlessTerminated(keys[0], clock.now() + 60.0), InputWait::Ready);
  close(keys[0]);
  close(keys[1]);
}

}  // namespace
}  // namespace kz417
