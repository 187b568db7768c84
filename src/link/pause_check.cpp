#include "link/pause_check.h"

#include <algorithm>

namespace kz417 {

std::optional<double> PauseCheck::arrived(double time, double pause) {
  std::optional<double> atMost;
  if (earliest_) {
    const double bound = *earliest_ + pause;
    // How much sooner than the bound it came is how much the pause fell
    // short, as far as the least delayed byte before it can tell.
    if (judging_ && time < bound - tolerance_) atMost = std::max(0.0, time - *earliest_);
    earliest_ = std::min(bound, time);
    if (time > firstRead_) judging_ = true;
  } else {
    earliest_ = time;
    firstRead_ = time;
  }
  return atMost;
}

}  // namespace kz417
