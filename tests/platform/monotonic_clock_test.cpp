// The pauses of a download are minimums: a wait on the clock may end late,
// never early.
#include <gtest/gtest.h>

#include "platform/monotonic_clock.h"

namespace kz417 {
namespace {

TEST(MonotonicClock, AWaitNeverEndsBeforeItsDeadline) {
  MonotonicClock clock;
  // Pauses of the line's lengths and odd fractions of a millisecond, whose
  // nanoseconds do not come out whole.
  for (const double pause : {0.01, 0.0003, 0.0012345678, 0.0000001, 0.0})
    for (int repeat = 0; repeat < 5; ++repeat) {
      const double deadline = clock.now() + pause;
      clock.waitUntil(deadline);
      EXPECT_GE(clock.now(), deadline) << "pause " << pause;
    }
}

TEST(MonotonicClock, ADeadlineAlreadyPassedReturnsAtOnce) {
  MonotonicClock clock;
  const double start = clock.now();
  clock.waitUntil(start - 1.0);
  EXPECT_LT(clock.now() - start, 0.5);
}

}  // namespace
}  // namespace kz417
