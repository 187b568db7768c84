#pragma once

#include "link/clock.h"

namespace kz417 {

// CLOCK_MONOTONIC; a wait sleeps to its absolute deadline, so it can never
// end early and the processor stays idle while the line is paced.
class MonotonicClock : public Clock {
 public:
  double now() override;
  void waitUntil(double deadline) override;
};

}  // namespace kz417
