#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace kz417 {

// Whether the pauses between bytes were kept, judged from the receiving
// end. A receiver's arrival stamps are late, never early: a reader that
// wakes late stamps several bytes at once, and a USB adapter's latency timer
// hands bytes over in bunches, so the gap between two stamps may look like
// nothing although the sender kept the pause. A pause is start to start: a
// byte's time on the line falls within it, so stamps taken as bytes
// complete keep the sender's spacing.
//
// So a byte counts as too soon only when it came sooner than the schedule
// allows from every byte in a bounded past: from each byte before it within
// `window` of schedule, its stamp plus the pauses owed between the two,
// less the tolerance. One byte in that past stamped no later than the byte
// judged (within the tolerance) keeps a sender that kept every pause from
// being called short. The past is bounded because a sender's own overshoot
// piles up as slack over it, and slack hides a cut.
struct PauseLimits {
  double tolerance = 0.003;
  // Long enough to reach back past a reader held up for 0.1 s (the bytes
  // it then stamps at once span up to a frame and its pause on each side)
  // to a byte stamped promptly; short enough that a sender overshooting
  // every pause by 0.2 ms cannot hide a 10 ms pause cut to 4 ms.
  double window = 0.3;
  // Nothing before a run's first read shows how late that read came. Its
  // bytes, the byte after them (the read's last byte may be late by up to
  // that pause) and this much schedule beyond it are not judged: time
  // enough for a 16 ms latency timer, or a first read of three bytes 30 ms
  // late, to be followed by a byte stamped in time.
  double settling = 0.04;
};

// What the default limits tolerate, as the verdict states it: a reader held
// up this long at a time, any number of times, and a USB adapter's latency
// timer this long, never make a kept pause look short.
inline constexpr double toleratedHoldUp = 0.1;
inline constexpr double toleratedLatencyTimer = 0.016;

// One byte of a run: bytes in the order they came, each owing the pause
// before it to the byte before it (the first byte's pause is not used).
struct TimedByte {
  double time = 0;   // when it was stamped, never before the byte before it
  double pause = 0;  // seconds the sender owes, start to start, since the byte before
};

struct PauseFinding {
  std::size_t index = 0;  // the byte the short pause came before
  double atMost = 0;      // how long that pause lasted at most
};

struct RunJudgement {
  std::vector<PauseFinding> shortPauses;
  std::size_t judged = 0;    // pauses judged
  std::size_t unjudged = 0;  // pauses in the settling after the first read
  // For each judged pause not found short, the largest cut of it that
  // these very stamps would not have shown, the tolerance included: the
  // sender's own slack and the receive path's delays around it decide it.
  std::vector<double> unseenCuts;
};

// Judges the pauses of one run of bytes, from its second byte on.
RunJudgement judgePauses(std::span<const TimedByte> run, const PauseLimits& limits);

}  // namespace kz417
