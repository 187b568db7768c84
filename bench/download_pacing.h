#pragma once

#include <cstddef>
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
  // Gaps shorter than their pause, as stamped. A pseudo-terminal hands
  // bytes to its reader from a kernel worker, which may run late: a byte
  // that arrives late makes the gap before it longer and the one after it
  // shorter by the same amount, although the pauses were kept. The
  // busy-waiting pacer shows the same.
  std::size_t shortGaps = 0;
  // Bytes that arrived before the stated pauses since the request allow
  // (the request, the first frame's pause and every pause after it). Late
  // delivery cannot cause this: only pauses cut short can.
  std::size_t earlyBytes = 0;
};

// ARRIVALS holds exactly one download's 100 bytes; START is when it was
// asked for (at least the first frame's pause before the first byte).
DownloadPacing measurePacing(const std::vector<Arrival>& arrivals, double start);

// The display's view of a run's downloads: each whole, its check bytes right.
// Each is judged on its own: the benchmark answers faster than an operator,
// so the silence between two downloads may be shorter than a display takes
// for the end of one.
struct DecodedDownloads {
  int judged = 0;
  int good = 0;
};
DecodedDownloads judgeDownloads(const std::vector<Arrival>& arrivals);

}  // namespace kz417::bench
