#pragma once

// Linux only: the Windows tests never include it.

#include <algorithm>
#include <cstddef>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/stamping_line.h"
#include "link/download_frame.h"
#include "plan/definition_sender.h"

namespace kz417::testing {

// How late the reading thread of a test's far end may stamp a byte: it runs
// in a sanitized process on a loaded machine.
inline constexpr double readingDelay = 0.005;

// The pause the sender owes before byte n (from 0) of a run of downloads:
// the frame's own before each "$", the one after a byte otherwise, and the
// pause between two downloads on top before each download but the first.
inline double pauseOwedBefore(std::size_t n) {
  constexpr std::size_t downloadLength = std::size_t{downloadFrameLength} * framesPerDownload;
  const double pause = pauseBeforeByte(static_cast<int>(n % downloadFrameLength));
  return n % downloadLength == 0 && n > 0 ? pauseBetweenDownloads + pause : pause;
}

// A byte as a test's reader stamped it, and the pause the sender owes
// before it, start to start (the first byte's is not used).
struct StampedByte {
  double time = 0;
  double pause = 0;
};

struct StampedShort {
  std::size_t index = 0;  // the byte the short pause came before
  double atMost = 0;      // how long that pause lasted at most
};

// The test's reader knows nothing of how late each read came: a byte is
// too soon only when it came sooner than the schedule allows from every
// byte within WINDOW of schedule before it, less the tolerance. The least
// delayed of them keeps a sender that kept every pause from being called
// short. Nothing before the first read shows how late it came: its bytes,
// the byte after them and SETTLING of schedule beyond are not judged.
inline std::vector<StampedShort> stampedPausesShort(const std::vector<StampedByte>& run, double tolerance,
                                                    double window, double settling) {
  constexpr double rounding = 1e-9;
  constexpr double never = std::numeric_limits<double>::infinity();
  std::vector<StampedShort> found;
  const std::size_t count = run.size();
  if (count < 2) return found;
  std::vector<double> schedule(count, 0.0);
  for (std::size_t i = 1; i < count; ++i) schedule[i] = schedule[i - 1] + run[i].pause;
  std::size_t firstReadEnd = 0;
  while (firstReadEnd + 1 < count && run[firstReadEnd + 1].time == run[0].time) ++firstReadEnd;
  const double judgedFrom = firstReadEnd + 1 < count ? schedule[firstReadEnd + 1] + settling - rounding : never;
  for (std::size_t i = 1; i < count; ++i) {
    if (schedule[i] < judgedFrom) continue;
    double bound = never;
    for (std::size_t k = i; k-- > 0;) {
      if (k + 1 != i && schedule[i] - schedule[k] > window + rounding) break;
      bound = std::min(bound, run[k].time + schedule[i] - schedule[k]);
    }
    if (run[i].time < bound - tolerance) found.push_back({i, std::max(0.0, run[i].time - (bound - run[i].pause))});
  }
  return found;
}

// How far back a test's reader looks, and what it leaves unjudged after
// the first read: long enough to reach past a reader held up 0.1 s, short
// enough that a sender's overshoot does not pile up as slack.
inline constexpr double stampedWindow = 0.3;
inline constexpr double stampedSettling = 0.04;

// The pauses of BYTES that came too soon, judged as a receiver can
// (stampedPausesShort): stamps are late, never early, so a byte is
// too soon only when it came before the schedule allows from every byte of
// the bounded past before it. Each download is a run of its own, as the
// receiving end takes it: the pause between two downloads is longer than
// the past looked back on, so nothing before a later download's first read
// shows how late that read came, and the settling after it is not judged.
// STARTED is a moment before the first download began (the answer that
// started it, the start of the tool): the first frame's pause ends no
// sooner than that, and nothing is left unjudged after the first read. One
// line a pause cut short, the byte numbered from 1; empty when every pause
// was kept.
inline std::string pausesCutShort(const std::vector<ArrivedByte>& bytes, double started) {
  constexpr std::size_t downloadLength = std::size_t{downloadFrameLength} * framesPerDownload;
  std::ostringstream found;
  for (std::size_t first = 0; first < bytes.size(); first += downloadLength) {
    const bool fromStart = first == 0;
    std::vector<StampedByte> run;
    if (fromStart) run.push_back({started, 0});
    for (std::size_t n = first; n < bytes.size() && n < first + downloadLength; ++n)
      run.push_back({bytes[n].time, pauseOwedBefore(n)});
    // Run index I is byte FIRST + I from 0, or from 1 behind STARTED.
    for (const StampedShort& pause :
         stampedPausesShort(run, readingDelay, stampedWindow, fromStart ? 0 : stampedSettling))
      found << "byte " << first + pause.index + (fromStart ? 0 : 1) << " came too soon: a pause of "
            << run[pause.index].pause << " s was at most " << pause.atMost << " s\n";
  }
  return found.str();
}

// Each pause may fall short by up to the reading delay unseen; a download
// that cuts them short by a little, again and again, shows in the whole:
// from the first frame, judged from its least delayed byte, to the last
// byte of the download. Empty when the whole was kept.
inline std::string downloadCutShort(const std::vector<ArrivedByte>& bytes) {
  if (bytes.size() < static_cast<std::size_t>(downloadFrameLength)) return "fewer bytes than one frame";
  std::vector<StampedByte> whole;
  for (std::size_t n = 0; n < static_cast<std::size_t>(downloadFrameLength); ++n)
    whole.push_back({bytes[n].time, pauseBeforeByte(static_cast<int>(n))});
  constexpr double afterFirstFrame = (framesPerDownload - 1) * (pauseBeforeFrame + 9 * pauseAfterByte);
  whole.push_back({bytes.back().time, afterFirstFrame});
  // The past looked back on reaches over the whole download.
  for (const StampedShort& pause : stampedPausesShort(whole, readingDelay, 2 * afterFirstFrame, stampedSettling)) {
    if (pause.index + 1 != whole.size()) continue;
    std::ostringstream found;
    found << bytes.back().time - bytes.front().time << " s from the first byte to the last";
    return found.str();
  }
  return {};
}

}  // namespace kz417::testing
