#include "download_pacing.h"

namespace kz417::bench {

DownloadPacing measurePacing(const std::vector<Arrival>& arrivals) {
  DownloadPacing pacing;
  if (arrivals.size() < 2) return pacing;
  for (std::size_t i = 1; i < arrivals.size(); ++i) {
    const double stated = i % 10 == 0 ? pauseBeforeFrame : pauseAfterByte;
    pacing.overshoots.push_back(arrivals[i].time - arrivals[i - 1].time - stated);
  }
  pacing.firstToLast = arrivals.back().time - arrivals.front().time;
  return pacing;
}

}  // namespace kz417::bench
