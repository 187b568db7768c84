#include "link/frame_decoder.h"

#include "console/cp437.h"
#include "link/download_frame.h"
#include "sentence/sentence_definition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

std::string hexByte(std::uint8_t byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

// " 24": a byte as the frame lines list them.
std::string spacedHex(std::uint8_t byte) {
  char text[5];
  std::snprintf(text, sizeof text, " %02X", byte);
  return text;
}

std::string codeOf(std::uint8_t byte) {
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  return text;
}

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", value);
  return text;
}

// A character as the operator typed it: the keyboard's code page 437 code,
// its glyph in UTF-8 as a record writes it. A code that shows nothing
// readable (a control code, 255's no-break blank) is shown by its code.
std::string character(std::uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return std::string(1, static_cast<char>(byte));
  if (byte >= 0x7F && byte != 0xFF) return utf8Of(cp437Glyph(byte));
  return codeOf(byte);
}

std::string addressText(const std::uint8_t* bytes, int length) {
  std::string text = "$";
  for (int i = 0; i < length; ++i) text += character(bytes[i]);
  return text;
}

}  // namespace

std::string describeDefinition(int slot, const FramePayload& p) {
  std::string text = "memory location " + std::to_string(slot) + ", address field ";
  // Payload bytes 1 to 4 or 5 are the address as typed, so its kind is the
  // kind the tool gave it.
  int length = p[0] == 'P' ? 4 : 5;
  std::string address(p.begin(), p.begin() + length);
  text += addressText(p.data(), length);
  switch (classifyAddress(address)) {
    case SentenceKind::ProductSentence:
      text += " (product sentence), ";
      for (const ProductCodeRow& row : productCodeTable) {
        if (row.productBytes[0] == p[4] && row.productBytes[1] == p[5] && row.productBytes[2] == p[6]) {
          std::string_view value = row.rowText.substr(row.rowText.find('.') + 1);
          value.remove_prefix(value.find_first_not_of(' '));
          return text + "product code " + std::string(row.code) + " (" + std::string(value) + ")";
        }
      }
      return text + "bytes 5 to 7 (" + std::to_string(p[4]) + ", " + std::to_string(p[5]) + ", " +
             std::to_string(p[6]) + ") match no product code";
    case SentenceKind::ProprietarySentence:
      // The comma count goes out three times: as itself twice and as n + 48.
      text += " (proprietary sentence), comma count " + std::to_string(p[4]);
      if (p[5] != p[4] || p[6] != static_cast<std::uint8_t>(p[4] + 48)) {
        text += "; bytes 5 to 7 (" + std::to_string(p[4]) + ", " + std::to_string(p[5]) + ", " +
                std::to_string(p[6]) + ") do not agree on it";
      }
      return text;
    case SentenceKind::TransducerSentence:
      return text + " (XDR sentence), transducer type " + character(p[5]) + ", comma count " +
             std::to_string(static_cast<std::uint8_t>(p[6] - 48));
    case SentenceKind::StandardSentence:
      break;
  }
  text += " (standard sentence), comma count " + std::to_string(p[5]);
  if (p[6] != static_cast<std::uint8_t>(p[5] + 48)) {
    text += "; bytes 6 and 7 (" + std::to_string(p[5]) + ", " + std::to_string(p[6]) + ") do not agree on it";
  }
  return text;
}

FrameDecoder::FrameDecoder(DecoderTiming timing) : timing_(timing) {}

void FrameDecoder::feed(std::uint8_t byte, double time) {
  if (lastArrival_ && time - *lastArrival_ >= timing_.downloadGap) finish();
  std::optional<double> previous = lastArrival_;
  lastArrival_ = time;
  push({byte, time, arrivals_++}, previous);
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
      const TimedByte timed{frame_[static_cast<std::size_t>(i)].time, pauseBeforeByte(i)};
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
  std::string what = length == downloadFrameLength - 1 ? "a byte missing, 9 of 10 bytes:"
                                               : "cut short after " + std::to_string(length) + " of 10 bytes:";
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
  double seenCut = 0;
  double blindCut = 0;
  for (const std::vector<JudgedByte>& run : download.runs) {
    std::vector<TimedByte> timed;
    for (const JudgedByte& byte : run) timed.push_back(byte.timed);
    const RunJudgement judged = judgePauses(timed, timing_.pauses);
    for (const PauseFinding& found : judged.shortPauses) {
      const JudgedByte& after = run[found.index];
      verdict.shortPauses.push_back(ShortPause{after.frame, after.byte, after.timed.pause, found.atMost});
    }
    verdict.pausesUnjudged += static_cast<int>(judged.unjudged);
    for (double cut : judged.unseenCuts) {
      if (cut < pauseAfterByte) {
        seenCut = std::max(seenCut, cut);
        ++verdict.pausesSeen;
      } else {
        blindCut = std::max(blindCut, cut);
        ++verdict.pausesBlind;
      }
    }
  }
  verdict.unseenCut = verdict.pausesSeen > 0 ? seenCut : blindCut;
  verdict.definition = describeDefinition(verdict.slot, verdict.payload);
  if (!download.slotKnown) verdict.definition += " (from a damaged frame)";
  verdict.consistent = download.missedFirst == 0 && download.frames.size() == framesPerDownload &&
                       verdict.framesSeen == framesPerDownload;
  for (const DecodedFrame& frame : download.frames) {
    if (!frame.checkRight || frame.slot != verdict.slot || frame.payload != verdict.payload) {
      verdict.consistent = false;
    }
  }
  events_.push_back(std::move(verdict));
}

std::string fitLine(std::string_view line, std::size_t indent) {
  std::string text;
  while (line.size() > reportLineWidth) {
    // Where the line reads best broken: between two fields (two blanks),
    // after a comma, colon or semicolon, or else at a blank.
    const std::string_view head = line.substr(0, reportLineWidth + 1);
    std::size_t cut = head.rfind("  ");
    std::size_t resume = cut + 2;
    if (cut == std::string_view::npos || cut <= indent) {
      cut = std::string_view::npos;
      for (std::size_t p = head.size() - 1; p > indent; --p) {
        if (head[p] == ' ' && (head[p - 1] == ',' || head[p - 1] == ':' || head[p - 1] == ';')) {
          cut = p;
          break;
        }
      }
      if (cut == std::string_view::npos) cut = head.rfind(' ');
      if (cut == std::string_view::npos || cut <= indent) break;  // one word longer than a line
      resume = cut + 1;
    }
    text.append(line.substr(0, cut));
    text += '\n';
    text.append(indent, ' ');
    line.remove_prefix(resume);
  }
  text.append(line);
  return text;
}

std::string describeFrame(const DecodedFrame& frame) {
  const std::string time = seconds(frame.time);
  std::string text = time + "  download " + std::to_string(frame.download) + " frame " +
                     std::to_string(frame.position) + ":";
  text += spacedHex(frameStart) + spacedHex(static_cast<std::uint8_t>(slotCharacterOf(frame.slot)));
  for (std::uint8_t byte : frame.payload) text += spacedHex(byte);
  text += spacedHex(frame.check);
  // The bytes on one line, what they mean on the next, under them.
  text += "\n" + std::string(time.size() + 2, ' ') + "slot " + std::to_string(frame.slot);
  text += frame.checkRight ? ", check byte right" : ", check byte wrong (" + hexByte(frame.expectedCheck) + " expected)";
  if (frame.pauseBefore) text += ", after " + seconds(*frame.pauseBefore);
  return text;
}

std::string describeDamage(const LineDamage& damage) {
  const std::string time = seconds(damage.time);
  return fitLine(time + "  damage: " + damage.text, time.size() + 2);
}

namespace {

std::string milliseconds(double value) {
  // Rounded up: "more than 5 ms" must hold for whatever 4.2 ms stands for.
  return std::to_string(static_cast<long>(std::ceil(std::min(value, 3600.0) * 1000 - 1e-6))) + " ms";
}

std::string describePauses(const DownloadVerdict& verdict) {
  if (!verdict.pausesJudged) return "  pauses: not judged: a recording carries no arrival times\n";
  std::string text;
  if (!verdict.pausesKept()) {
    // The first few say where; a pause left out everywhere would fill the screen.
    constexpr std::size_t told = 3;
    for (std::size_t i = 0; i < verdict.shortPauses.size() && i < told; ++i) {
      const ShortPause& pause = verdict.shortPauses[i];
      text += fitLine("  pauses: SHORT before frame " + std::to_string(pause.frame) + " byte " +
                          std::to_string(pause.byte) + ": a pause of " + seconds(pause.stated) +
                          " was at most " + seconds(pause.atMost),
                      4) +
              "\n";
    }
    if (verdict.shortPauses.size() > told)
      text += "  pauses: " + std::to_string(verdict.shortPauses.size() - told) + " more SHORT\n";
  } else if (verdict.pausesSeen > 0) {
    text += "  pauses: kept; a pause cut by more than " + milliseconds(verdict.unseenCut) + " would have shown\n";
    if (verdict.pausesBlind > 0) {
      text += "  pauses: but at " + std::to_string(verdict.pausesBlind) +
              " of them a 10 ms cut could hide in the sender's slack\n"
              "    or late reads\n";
    }
  } else if (verdict.pausesBlind > 0) {
    text += "  pauses: none seen short; on this line a cut of up to " + milliseconds(verdict.unseenCut) +
            " could pass unseen\n"
            "    (the sender's own slack or the receive path's latency hides it)\n";
  }
  if (verdict.pausesUnjudged > 0) {
    text += "  pauses: " + std::to_string(verdict.pausesUnjudged) +
            " not judged: nothing before the first read shows how late it came\n";
  }
  text += "  pauses: late reads never count: a reader held up " + milliseconds(toleratedHoldUp) + ", a " +
          milliseconds(toleratedLatencyTimer) + " latency timer\n";
  return text;
}

}  // namespace

std::string describeVerdict(const DownloadVerdict& verdict) {
  std::string text = fitLine("Download " + std::to_string(verdict.download) + ": " + verdict.definition, 4) + "\n";
  text += "  frames: " + std::to_string(verdict.framesSeen) + " of 10, " +
          (verdict.consistent ? "consistent" : "not consistent") + "\n";
  text += describePauses(verdict);
  if (verdict.damage.empty()) {
    text += "  damage: none\n";
  } else {
    for (const std::string& damage : verdict.damage) text += fitLine("  damage: " + damage, 4) + "\n";
  }
  text += verdict.good() ? "  verdict: good\n" : "  verdict: NOT GOOD\n";
  return text;
}

}  // namespace kz417
