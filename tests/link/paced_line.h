#pragma once

// Frames paced by a sender and stamped by a receiver, as in the field, fed
// to the frame decoder; and what it found, sorted by kind.

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "link/frame_decoder.h"
#include "link/pause_check.h"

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

// Feeds frames paced by a sender and read by a receiver, both as they are
// in the field. The sender: a pause before each frame and after each byte
// but the last, each maybe running a little long; one maybe cut short; on
// a real line, with each pause started only once its byte has left the wire
// (as this tool does). The receive path: a USB adapter's latency timer
// handing bytes over at its steps, a hub that now and then holds bytes back
// and hands them over together. The reader: it looks, finds the line empty
// and waits, waking a little after a byte is handed over, and reads all
// that is there; now and then it is busy elsewhere and reads what came
// meanwhile when it looks again. Each read goes to the decoder with what
// its moments show (earliestArrival).
struct Line {
  FrameDecoder decoder;
  double time = 100.0;
  double framePause = 0.1;
  double bytePause = 0.01;
  double overshoot = 0;  // every pause runs this much long
  static constexpr double byteTime = 10.0 / 4800;
  // Added to every pause: a sender that waits for the byte before to leave
  // the wire first. None on a pseudo-terminal, or for a sender on an exact
  // schedule.
  double wireTime = 0;
  // The pause before this byte (from 1, in the whole stream) lasts cutTo.
  int cutByte = 0;
  double cutTo = 0;
  std::set<int> coarse;  // bytes (from 1) whose 0.01 s pause a coarse clock stretches to 0.055 s
  double latencyStep = 0;  // a USB adapter's latency timer: bytes handed over at its steps
  double latencyPhase = 0;
  // The path holds back what arrives from the byte with this number (from
  // 0, in the whole stream) on, for this long.
  std::map<int, double> stalls;
  // The reader is busy from before the byte with this number (from 0)
  // arrives until this long after.
  std::map<int, double> lateReads;
  double wakeUp = 0;          // how long after a byte is handed over the waiting reader reads it
  double statedWakeUp = -1;   // what the reader takes its wake-up to be; wakeUp where negative

  int bytesSent = 0;
  struct Sent {
    std::uint8_t byte;
    double arrival;
  };
  std::vector<Sent> pending;  // not yet read
  double readerFree = 99.0;   // when the reader next looks: it listens from before the first byte
  double seenEmpty = unknownArrival;
  double lastHanded = 0;

  explicit Line(DecoderTiming timing = {}) : decoder(timing) {}

  void send(const Bytes& frame) {
    for (std::size_t i = 0; i < frame.size(); ++i) {
      const int number = bytesSent + 1;
      double pause = i == 0 ? framePause : bytePause;
      if (coarse.contains(number)) pause = 0.055;
      if (number == cutByte) pause = cutTo;
      time += pause + overshoot + (bytesSent > 0 ? wireTime : 0);
      receive(frame[i], time);
    }
  }
  void send(const std::vector<Bytes>& frames) {
    for (const Bytes& frame : frames) send(frame);
  }
  void receive(std::uint8_t byte, double arrival) {
    pending.push_back({byte, arrival});
    ++bytesSent;
  }
  // The reader reads all that was sent.
  void read() {
    const int first = bytesSent - static_cast<int>(pending.size());
    std::vector<double> handed;
    double stalledUntil = -1;
    for (std::size_t n = 0; n < pending.size(); ++n) {
      double at = pending[n].arrival;
      if (latencyStep > 0) at = latencyPhase + latencyStep * std::ceil((at - latencyPhase) / latencyStep - 1e-9);
      const auto stall = stalls.find(first + static_cast<int>(n));
      if (stall != stalls.end()) stalledUntil = pending[n].arrival + stall->second;
      if (at < stalledUntil) at = stalledUntil;
      lastHanded = std::max(lastHanded, at);
      handed.push_back(lastHanded);
    }
    const ReceivePath path{latencyStep, statedWakeUp < 0 ? wakeUp : statedWakeUp};
    std::size_t n = 0;
    while (n < pending.size()) {
      const auto held = lateReads.find(first + static_cast<int>(n));
      double stamp = 0;
      bool woke = false;
      if (handed[n] > readerFree) seenEmpty = readerFree;  // it looked and found nothing
      if (held != lateReads.end()) {
        stamp = std::max(readerFree, handed[n] + held->second);
      } else if (handed[n] > readerFree) {
        stamp = handed[n] + wakeUp;
        woke = true;
      } else {
        stamp = readerFree;
      }
      std::string bytes;
      while (n < pending.size() && handed[n] <= stamp) bytes.push_back(static_cast<char>(pending[n++].byte));
      const ReadMoments moments{stamp, seenEmpty, woke, bytes.size()};
      decoder.feedRead(bytes, stamp, earliestArrival(moments, path));
      readerFree = stamp;
    }
    pending.clear();
  }
  void silence(double seconds) {
    read();
    time += seconds;
    decoder.quiet(time);
  }
  void finish() {
    read();
    decoder.finish();
  }
  std::vector<DecoderEvent> take() {
    read();
    return decoder.take();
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
