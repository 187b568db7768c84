#pragma once

// Frames paced by a sender and stamped by a receiver, as in the field, fed
// to the frame decoder; and what it found, sorted by kind.

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "link/frame_decoder.h"

namespace kz417::testing {

using Bytes = std::vector<std::uint8_t>;

// The slot 1 INBOD download (comma count 1) as it goes on the line.
inline const Bytes inbodFirst = {0x24, 0x30, 0x49, 0x4E, 0x42, 0x4F, 0x44, 0x01, 0x31, 0x7E};
inline const Bytes inbodRepeat = {0x24, 0x30, 0x49, 0x4E, 0x42, 0x4F, 0x44, 0x01, 0x31, 0x66};

inline std::vector<Bytes> inbodDownload() {
  std::vector<Bytes> frames{inbodFirst};
  for (int i = 2; i <= 10; ++i) frames.push_back(inbodRepeat);
  return frames;
}

// Feeds frames paced by a sender and stamped by a receiver, both as they
// are in the field. The sender: a pause before each frame and after each
// byte but the last, each maybe running a little long; one maybe cut
// short; on a real line, with each pause started only once its byte has
// left the wire (as this tool does). The receiver: a USB adapter's latency
// timer handing bytes over at its steps, and a reader that now and then
// wakes late and stamps everything that came meanwhile with that moment.
struct Line {
  FrameDecoder decoder;
  double time = 100.0;
  double framePause = 0.1;
  double bytePause = 0.01;
  double overshoot = 0;  // every pause runs this much long
  static constexpr double byteTime = 10.0 / 4800;
  // Added to the pause after each byte but the check byte: a sender that
  // waits for its byte to leave the wire first. None on a pseudo-terminal,
  // or for a sender on an exact schedule.
  double wireTime = byteTime;
  // The pause before this byte (from 1, in the whole stream) lasts cutTo.
  int cutByte = 0;
  double cutTo = 0;
  std::set<int> coarse;  // bytes (from 1) whose 0.01 s pause a coarse clock stretches to 0.055 s
  double latencyStep = 0;  // a USB adapter's latency timer: bytes handed over at its steps
  double latencyPhase = 0;
  // The reader wakes this late after the byte with this number (from 0, in
  // the whole stream) arrives.
  std::map<int, double> lateReads;

  int bytesSent = 0;
  std::optional<double> readerWakes;

  explicit Line(DecoderTiming timing = {}) : decoder(timing) {}

  void send(const Bytes& frame) {
    for (std::size_t i = 0; i < frame.size(); ++i) {
      const int number = bytesSent + 1;
      double pause = i == 0 ? framePause : bytePause;
      if (coarse.contains(number)) pause = 0.055;
      if (number == cutByte) pause = cutTo;
      time += pause + overshoot + (i > 0 ? wireTime : 0);
      receive(frame[i], time);
    }
  }
  void send(const std::vector<Bytes>& frames) {
    for (const Bytes& frame : frames) send(frame);
  }
  void receive(std::uint8_t byte, double arrival) {
    if (latencyStep > 0) {
      arrival = latencyPhase + latencyStep * std::ceil((arrival - latencyPhase) / latencyStep - 1e-9);
    }
    if (readerWakes && arrival > *readerWakes) readerWakes.reset();
    if (!readerWakes) {
      const auto late = lateReads.find(bytesSent);
      if (late != lateReads.end()) readerWakes = arrival + late->second;
    }
    ++bytesSent;
    decoder.feed(byte, readerWakes.value_or(arrival));
  }
  void silence(double seconds) {
    time += seconds;
    decoder.quiet(time);
  }
};

struct Found {
  std::vector<DecodedFrame> frames;
  std::vector<LineDamage> damage;
  std::vector<DownloadVerdict> verdicts;
  std::string order;  // F, D and V in the order the events came
};

inline Found sort(const std::vector<DecoderEvent>& events) {
  Found found;
  for (const DecoderEvent& event : events) {
    if (auto* frame = std::get_if<DecodedFrame>(&event)) {
      found.frames.push_back(*frame);
      found.order += 'F';
    } else if (auto* damage = std::get_if<LineDamage>(&event)) {
      found.damage.push_back(*damage);
      found.order += 'D';
    } else {
      found.verdicts.push_back(std::get<DownloadVerdict>(event));
      found.order += 'V';
    }
  }
  return found;
}

inline Bytes frameOf(int slot, const FramePayload& payload, bool first) {
  Bytes frame{0x24, static_cast<std::uint8_t>('0' + slot - 1)};
  std::uint8_t check = 0;
  for (std::uint8_t byte : payload) {
    frame.push_back(byte);
    check ^= byte;
  }
  frame.push_back(first ? check : static_cast<std::uint8_t>(check ^ ((slot - 1) * 4 + 24)));
  return frame;
}

}  // namespace kz417::testing
