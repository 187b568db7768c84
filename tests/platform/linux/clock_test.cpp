// The pauses of a download sleep: the processor stays idle while the line
// is paced, even on a laptop running on its battery.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/linux/clock.h"

namespace kz417 {
namespace {

double threadProcessorSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

TEST(MonotonicClock, AWaitSleepsRatherThanSpins) {
  MonotonicClock clock;
  const double start = clock.now();
  const double used = threadProcessorSeconds();
  clock.waitUntil(start + 0.1);
  const double waited = clock.now() - start;
  const double busy = threadProcessorSeconds() - used;
  EXPECT_GE(waited, 0.1);
  // A spinning wait keeps the processor busy for as long as it is given
  // it; on a machine loaded three times over, still a third of the wait.
  EXPECT_LT(busy, 0.1 * waited) << busy << " s of processor time in a wait of " << waited << " s";
}

TEST(MonotonicClock, ADeadlineAlreadyPassedReturnsAtOnce) {
  MonotonicClock clock;
  const double start = clock.now();
  clock.waitUntil(start - 1.0);
  EXPECT_LT(clock.now() - start, 0.5);
}

}  // namespace
}  // namespace kz417
