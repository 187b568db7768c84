#pragma once

#include "link/clock.h"

namespace kz417 {

// QueryPerformanceCounter. A wait sleeps on a high-resolution waitable timer
// to its deadline, reads the counter, and sleeps again for what is left if
// the timer woke it early: never short and never busy. (Sleep follows the
// system timer, 15.6 ms on Windows unless raised: far too coarse for the
// 10 ms pauses.)
class PerformanceClock : public Clock {
 public:
  PerformanceClock();
  ~PerformanceClock() override;
  PerformanceClock(const PerformanceClock&) = delete;
  PerformanceClock& operator=(const PerformanceClock&) = delete;

  double now() override;
  void waitUntil(double deadline) override;
  // Sleeps on the timer for about this long (short polls of a device).
  void sleepFor(double seconds);

 private:
  double ticksPerSecond_ = 1.0;
  void* timer_ = nullptr;
};

}  // namespace kz417
