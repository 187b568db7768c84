// The pauses of a download are minimums: a wait on the Windows clock may end
// late, never early, and does not keep the processor busy while it waits.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/clock.h"

namespace kz417 {
namespace {

double processorSeconds() {
  FILETIME created{}, exited{}, kernel{}, user{};
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto seconds = [](const FILETIME& time) {
    return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime) *
           1e-7;
  };
  return seconds(kernel) + seconds(user);
}

TEST(PerformanceClock, AWaitNeverEndsBeforeItsDeadline) {
  PerformanceClock clock;
  // The line's pauses, odd fractions of a millisecond, and pauses shorter
  // than the timer's own steps.
  for (const double pause : {0.1, 0.01, 0.0003, 0.0012345678, 0.001, 0.0000001, 0.0})
    for (int repeat = 0; repeat < 5; ++repeat) {
      const double deadline = clock.now() + pause;
      clock.waitUntil(deadline);
      EXPECT_GE(clock.now(), deadline) << "pause " << pause;
    }
}

TEST(PerformanceClock, ADeadlineAlreadyPassedReturnsAtOnce) {
  PerformanceClock clock;
  const double start = clock.now();
  clock.waitUntil(start - 1.0);
  EXPECT_LT(clock.now() - start, 0.5);
}

TEST(PerformanceClock, APauseSleepsMostOfItsLength) {
  PerformanceClock clock;
  const double startProcessor = processorSeconds();
  const double start = clock.now();
  for (int pause = 0; pause < 20; ++pause) clock.waitUntil(clock.now() + 0.01);
  const double elapsed = clock.now() - start;
  // A busy wait would take all 0.2 s of processor time; a wait that sleeps
  // takes next to none, whatever else the machine is doing meanwhile.
  EXPECT_LT(processorSeconds() - startProcessor, 0.5 * elapsed);
}

}  // namespace
}  // namespace kz417
