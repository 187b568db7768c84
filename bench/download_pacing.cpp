#include "download_pacing.h"

namespace kz417::bench {

DownloadPacing measurePacing(const std::vector<Arrival>& arrivals, double start) {
  DownloadPacing pacing;
  if (arrivals.empty()) return pacing;
  double allowed = start + pauseBeforeFrame;  // the earliest the next byte may come
  for (std::size_t i = 0; i < arrivals.size(); ++i) {
    const double stated = i == 0 ? pauseBeforeFrame : i % 10 == 0 ? pauseBeforeFrame : pauseAfterByte;
    if (i > 0) {
      allowed += stated;
      const double overshoot = arrivals[i].time - arrivals[i - 1].time - stated;
      pacing.overshoots.push_back(overshoot);
      if (overshoot < 0) ++pacing.shortGaps;
    }
    if (arrivals[i].time < allowed) ++pacing.earlyBytes;
  }
  pacing.firstToLast = arrivals.back().time - arrivals.front().time;
  return pacing;
}

}  // namespace kz417::bench
