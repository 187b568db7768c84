#pragma once

#include <optional>
#include <vector>

#include "line_recorder.h"

namespace kz417::bench {

inline constexpr int bytesPerDownload = 100;
inline constexpr double pauseBeforeFrame = 0.1;
inline constexpr double pauseAfterByte = 0.01;
// 10 x (0.1 + 9 x 0.01): the first frame's pause included.
inline constexpr double idealDownloadSeconds = 1.9;

// One download's bytes as the display saw them arrive.
struct DownloadPacing {
  // For each of the 99 gaps between two bytes, how much longer it was than
  // its stated pause (0.1 s before a "$", 0.01 s after any other byte). On a
  // pseudo-terminal a byte takes no time on the line, so the whole gap is
  // the pause.
  std::vector<double> overshoots;
  double firstToLast = 0;  // ideally 9 x 0.1 + 10 x 9 x 0.01 = 1.8 s
};

// ARRIVALS holds exactly one download's 100 bytes.
DownloadPacing measurePacing(const std::vector<Arrival>& arrivals);

}  // namespace kz417::bench
