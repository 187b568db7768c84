/*
 * Judges recorded byte arrivals in two ways: by their timing against the stated pauses, and by
 * decoding them as a display would.
 */
#include "download_pacing.h"

#include <variant>

#include "link/frame_decoder.h"

namespace kz417::bench {

DownloadPacing measurePacing(const std::vector<Arrival>& arrivals, double start) {
  DownloadPacing pacing;
  if (arrivals.empty()) return pacing;
  // Grows by stated pauses alone, never by measured ones. With a request at 0, byte 1 at 0.103 and
  // byte 2 at 0.111, the gap is 2 ms short, yet byte 2 is not early, being due from 0.110.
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

DecodedDownloads judgeDownloads(const std::vector<Arrival>& arrivals) {
  DecodedDownloads decoded;
  for (std::size_t from = 0; from < arrivals.size(); from += bytesPerDownload) {
    // A new decoder for every 100 bytes keeps one download's state out of the next.
    FrameDecoder decoder;
    for (std::size_t i = from; i < from + bytesPerDownload && i < arrivals.size(); ++i)
      decoder.feed(arrivals[i].byte, arrivals[i].time);
    decoder.finish();
    for (const DecoderEvent& event : decoder.take()) {
      if (const auto* verdict = std::get_if<DownloadVerdict>(&event)) {
        ++decoded.judged;
        if (verdict->consistent) ++decoded.good;
      }
    }
  }
  return decoded;
}

}  // namespace kz417::bench
