#pragma once

namespace kz417 {

// Seconds on a clock that never runs backwards.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() = 0;
  // Returns once now() reads the deadline or later; never sooner.
  virtual void waitUntil(double deadline) = 0;
};

}  // namespace kz417
