#pragma once

#include <optional>

namespace kz417 {

// Whether the pauses between bytes were kept, judged from the receiving
// end. A receiver's arrival stamps are late, never early: a reader that
// wakes late stamps several bytes at once, and the gap between them looks
// like nothing although the sender kept every pause. So a byte counts as too
// soon only when it arrived earlier than the schedule allows from the least
// delayed byte before it: for each earlier byte its stamp plus the pauses
// between the two, the earliest of these being the bound, with the
// tolerance on top. A pause really cut short still shows: the bytes before
// it were not all late.
class PauseCheck {
 public:
  explicit PauseCheck(double tolerance) : tolerance_(tolerance) {}

  // The next byte arrived at TIME (seconds, never before the byte before
  // it); PAUSE is what the sender owes between the byte before it and this
  // one. Returns how long that pause lasted at most, when the arrival times
  // prove it shorter than PAUSE by more than the tolerance.
  std::optional<double> arrived(double time, double pause);

  // The next byte follows none that this check knows of: its pause cannot
  // be judged.
  void restart() {
    earliest_.reset();
    judging_ = false;
  }

 private:
  double tolerance_;
  // The earliest moment the last byte may have arrived by the schedule, as
  // the least delayed byte so far tells it; its own stamp when that is earlier.
  std::optional<double> earliest_;
  // The stamp of the first read since the start. Nothing before it shows how
  // late that read was (a USB adapter's latency timer holds bytes back by up
  // to 16 ms), so bytes are judged only from the first one after it on:
  // judged from that read alone, an on-time byte would look too soon.
  double firstRead_ = 0;
  bool judging_ = false;
};

}  // namespace kz417
