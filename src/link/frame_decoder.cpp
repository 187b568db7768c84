#include "link/frame_decoder.h"

#include "link/download_frame.h"
#include "sentence/payload_meaning.h"
#include "sentence/sentence_definition.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace kz417 {
namespace {

// What the check byte of a frame in this slot with this payload is: the
// plain one in the first frame of a download, the repeat one after it.
std::uint8_t checkFor(int slot, const FramePayload& bytes, bool first) {
  Payload payload{};
  std::copy(bytes.begin(), bytes.end(), payload.begin());
  const std::int16_t check = checkByte(payload);
  return static_cast<std::uint8_t>(first ? check : repeatCheckByte(check, slotTermOf(slot)));
}

FramePayload payloadOf(const std::uint8_t* bytes) {
  FramePayload payload{};
  std::copy(bytes, bytes + payloadLength, payload.begin());
  return payload;
}

// " 24": a byte as the damage lists a frame's bytes.
std::string spacedHex(std::uint8_t byte) { return " " + hexByte(byte); }

}  // namespace

FrameDecoder::FrameDecoder(DecoderTiming timing) : timing_(timing) {}

void FrameDecoder::feed(std::uint8_t byte, double time, double earliest) {
  if (lastArrival_ && time - *lastArrival_ >= timing_.downloadGap) finish();
  std::optional<double> previous = lastArrival_;
  lastArrival_ = time;
  push({byte, time, std::min(earliest, time), arrivals_++}, previous);
}

void FrameDecoder::feedRead(std::string_view bytes, double time, double earliest) {
  for (const char byte : bytes) feed(static_cast<std::uint8_t>(byte), time, earliest);
}

void FrameDecoder::quiet(double now) {
  if (lastArrival_ && now - *lastArrival_ >= timing_.downloadGap) finish();
}

void FrameDecoder::finish() {
  if (awaitingNext_) {
    awaitingNext_ = false;
    acceptFrame();
  }
  if (frame_.size() == 1) {
    addStray(frame_.front().time);  // a lone "$"
    frame_.clear();
  } else if (!frame_.empty()) {
    cutShort(frame_.size());
  }
  flushStray();
  closeDownload();
  pendingDamage_.clear();
  pendingFragments_ = 0;
}

std::vector<DecoderEvent> FrameDecoder::take() { return std::exchange(events_, {}); }

void FrameDecoder::push(Arrival arrival, std::optional<double> previous) {
  if (awaitingNext_) decideHeldFrame(arrival.byte);
  if (frame_.empty()) {
    if (arrival.byte == frameStart) {
      frame_.push_back(arrival);
      beforeFrame_ = previous;
    } else {
      addStray(arrival.time);
    }
    return;
  }
  if (frame_.size() == 1 && !isSlotCharacter(arrival.byte)) {
    // That "$" started no frame; this byte may start one itself.
    Arrival dollar = frame_.front();
    frame_.clear();
    addStray(dollar.time);
    push(arrival, dollar.time);
    return;
  }
  frame_.push_back(arrival);
  if (frame_.size() == downloadFrameLength) frameComplete();
}

void FrameDecoder::frameComplete() {
  std::array<std::uint8_t, downloadFrameLength> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = frame_[i].byte;
  const FramePayload payload = payloadOf(&bytes[payloadIndex]);
  const std::uint8_t check = bytes[checkByteIndex];
  const int slot = slotOfCharacter(bytes[slotCharacterIndex]);
  if (check == checkFor(slot, payload, true) || check == checkFor(slot, payload, false)) {
    acceptFrame();
    return;
  }
  // A wrong check byte: either a byte was damaged, or the frame lost bytes
  // and ran into the next one. A "$" with a slot character after it (or at
  // the very end) is where the next frame may begin; after a silence as long
  // as a frame's pause it surely does.
  std::size_t next = 0;
  for (std::size_t p = 1; p < frame_.size(); ++p) {
    if (!mayStartFrameAt(p)) continue;
    if (frame_[p].time - frame_[p - 1].time >= timing_.frameGap) {
      resync(p);
      return;
    }
    if (next == 0) next = p;
  }
  if (next == 0) {
    acceptFrame();
    return;
  }
  // A "$" and a digit are also payload (address A$2BC): whether the next
  // frame began there, the byte after these ten tells.
  awaitingNext_ = true;
}

bool FrameDecoder::mayStartFrameAt(std::size_t p) const {
  return frame_[p].byte == frameStart && (p + 1 == frame_.size() || isSlotCharacter(frame_[p + 1].byte));
}

void FrameDecoder::resync(std::size_t next) {
  std::vector<Arrival> rest(frame_.begin() + static_cast<std::ptrdiff_t>(next), frame_.end());
  double previous = frame_[next - 1].time;
  cutShort(next);
  for (const Arrival& arrival : rest) {
    push(arrival, previous);
    previous = arrival.time;
  }
}

void FrameDecoder::decideHeldFrame(std::uint8_t following) {
  awaitingNext_ = false;
  // Ten bytes and then a "$": they were one frame, one of its bytes damaged.
  if (following == frameStart) {
    acceptFrame();
    return;
  }
  // A "$" last and a slot character next: a byte was lost and the next
  // frame began there, the commonest damage.
  if (frame_.back().byte == frameStart && isSlotCharacter(following)) {
    resync(frame_.size() - 1);
    return;
  }
  for (std::size_t p = 1; p < frame_.size(); ++p) {
    if (mayStartFrameAt(p)) {
      resync(p);
      return;
    }
  }
}

void FrameDecoder::acceptFrame() {
  flushStray();
  DecodedFrame frame;
  frame.time = frame_.front().time;
  frame.slot = slotOfCharacter(frame_[slotCharacterIndex].byte);
  for (int i = 0; i < payloadLength; ++i) frame.payload[i] = frame_[payloadIndex + i].byte;
  frame.check = frame_[checkByteIndex].byte;
  const std::uint8_t first = checkFor(frame.slot, frame.payload, true);
  const std::uint8_t repeat = checkFor(frame.slot, frame.payload, false);
  const bool claimsFirst = frame.check == first;
  const bool claimsRepeat = frame.check == repeat;
  if (beforeFrame_ && timing_.arrivalTimes) frame.pauseBefore = frame.time - *beforeFrame_;

  // A download opens with the check byte alone, so that form always starts
  // one; a right frame for another sentence does too.
  bool startNew = !open_ || open_->verdict.framesSeen + open_->missedFirst >= framesPerDownload || claimsFirst ||
                  (claimsRepeat && open_->slotKnown &&
                   (frame.slot != open_->verdict.slot || frame.payload != open_->verdict.payload));
  if (startNew) {
    closeDownload();
    open_ = OpenDownload{};
    open_->verdict.download = ++downloads_;
    open_->verdict.startTime = frame.time;
    // Frames cut short just before were this download's first ones, as far
    // as there is room for them.
    open_->verdict.framesSeen = std::min(std::exchange(pendingFragments_, 0), framesPerDownload - 1);
    open_->verdict.damage = std::exchange(pendingDamage_, {});
    if (claimsRepeat && open_->verdict.framesSeen == 0) {
      open_->missedFirst = 1;
      damage(frame.time, "download " + std::to_string(downloads_) +
                             ": its first frame (check byte " + hexByte(first) + ") was not seen");
    }
  }
  OpenDownload& download = *open_;
  frame.download = download.verdict.download;
  frame.position = download.verdict.framesSeen + download.missedFirst + 1;
  frame.expectedCheck = frame.position == 1 ? first : repeat;
  frame.checkRight = frame.check == frame.expectedCheck;
  if (frame.checkRight && !download.slotKnown) {
    download.slotKnown = true;
    download.verdict.slot = frame.slot;
    download.verdict.payload = frame.payload;
  }

  DownloadVerdict& verdict = download.verdict;
  verdict.pausesJudged = timing_.arrivalTimes;
  if (timing_.arrivalTimes) {
    // In the order the bytes came. The pause before the "$" is judged only
    // after the check byte of this download's frame before: a download's
    // first pause starts at the operator's answer, which the line never
    // sees, and after a stray byte or a frame cut short the schedule is lost.
    const bool follows = !startNew && judgedThrough_ && *judgedThrough_ + 1 == frame_.front().number;
    if (!follows || download.runs.empty()) download.runs.emplace_back();
    for (int i = 0; i < downloadFrameLength; ++i) {
      const Arrival& arrival = frame_[static_cast<std::size_t>(i)];
      const TimedByte timed{arrival.earliest, arrival.time, pauseBeforeByte(i)};
      download.runs.back().push_back(JudgedByte{timed, frame.position, i + 1});
    }
    judgedThrough_ = frame_.back().number;
  }
  verdict.endTime = frame_.back().time;
  ++verdict.framesSeen;
  frame_.clear();

  download.frames.push_back(frame);
  events_.push_back(frame);
  if (!frame.checkRight) {
    damage(frame.time, "download " + std::to_string(frame.download) + " frame " + std::to_string(frame.position) +
                           ": check byte " + hexByte(frame.check) + ", " + hexByte(frame.expectedCheck) +
                           " expected");
  }
}

void FrameDecoder::cutShort(std::size_t length) {
  flushStray();
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i) bytes += spacedHex(frame_[i].byte);
  bool counted = open_ && open_->verdict.framesSeen + open_->missedFirst < framesPerDownload;
  std::string where = counted ? "download " + std::to_string(open_->verdict.download) + " frame " +
                                    std::to_string(open_->verdict.framesSeen + open_->missedFirst + 1) + ": "
                              : "";
  const std::string frameBytes = std::to_string(downloadFrameLength);
  std::string what = length == downloadFrameLength - 1 ? "a byte missing, " + std::to_string(length) + " of " + frameBytes + " bytes:"
                                               : "cut short after " + std::to_string(length) + " of " + frameBytes + " bytes:";
  double time = frame_.front().time;
  if (counted) {
    ++open_->verdict.framesSeen;
    open_->verdict.endTime = frame_[length - 1].time;
  } else {
    ++pendingFragments_;
  }
  frame_.clear();
  damage(time, where + what + bytes);
}

void FrameDecoder::addStray(double time) {
  if (stray_ == 0) strayTime_ = time;
  ++stray_;
}

void FrameDecoder::flushStray() {
  if (stray_ == 0) return;
  int count = std::exchange(stray_, 0);
  damage(strayTime_, std::to_string(count) + (count == 1 ? " stray byte" : " stray bytes") + " outside any frame");
}

void FrameDecoder::damage(double time, std::string text) {
  events_.push_back(LineDamage{time, text});
  if (open_) {
    open_->verdict.damage.push_back(std::move(text));
  } else {
    pendingDamage_.push_back(std::move(text));
  }
}

void FrameDecoder::closeDownload() {
  if (!open_) return;
  OpenDownload download = std::move(*open_);
  open_.reset();
  DownloadVerdict& verdict = download.verdict;
  const DecodedFrame& sample = download.frames.front();
  if (!download.slotKnown) {
    verdict.slot = sample.slot;
    verdict.payload = sample.payload;
  }
  for (const std::vector<JudgedByte>& run : download.runs) {
    std::vector<TimedByte> timed;
    for (const JudgedByte& byte : run) timed.push_back(byte.timed);
    const RunJudgement judged = judgePauses(timed, timing_.tolerance);
    for (const PauseFinding& found : judged.shortPauses) {
      const JudgedByte& after = run[found.index];
      verdict.shortPauses.push_back(ShortPause{after.frame, after.byte, after.timed.pause, found.atMost});
    }
    for (std::size_t i = 0; i < judged.hiddenCuts.size(); ++i) {
      const bool found = std::any_of(judged.shortPauses.begin(), judged.shortPauses.end(),
                                     [i](const PauseFinding& pause) { return pause.index == i + 1; });
      if (found) continue;
      const double hidden = judged.hiddenCuts[i];
      if (i < judged.untimed) {
        ++verdict.pausesFirstUnjudged;
      } else if (hidden >= run[i + 1].timed.pause) {
        ++verdict.pausesUnjudged;  // the whole pause could have been left out unseen
      } else if (hidden < pauseAfterByte) {
        ++verdict.pausesTight;
        verdict.tightBound = std::max(verdict.tightBound, hidden);
      } else {
        ++verdict.pausesLoose;
        verdict.looseBound = std::max(verdict.looseBound, hidden);
      }
    }
  }
  verdict.definition = describeDefinition(verdict.slot, verdict.payload);
  if (!download.slotKnown) verdict.definition += " (from a damaged frame)";
  verdict.consistent = download.missedFirst == 0 && download.frames.size() == framesPerDownload &&
                       verdict.framesSeen == framesPerDownload;
  bool framesRight = download.missedFirst == 0 && verdict.damage.empty() &&
                     static_cast<int>(download.frames.size()) == verdict.framesSeen;
  for (const DecodedFrame& frame : download.frames) {
    if (!frame.checkRight || frame.slot != verdict.slot || frame.payload != verdict.payload) {
      verdict.consistent = false;
      framesRight = false;
    }
  }
  verdict.stopped = framesRight && verdict.framesSeen < framesPerDownload;
  events_.push_back(std::move(verdict));
}

}  // namespace kz417
