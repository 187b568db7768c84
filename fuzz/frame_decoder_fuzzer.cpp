// The frame decoder (the monitor's receiving end) on any bytes at any
// arrival times: no crash, no undefined behaviour, every event told. And a
// download sent as the link sends it, between stretches of noise, is found
// whole, with its slot and payload.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "fuzz_keys.h"
#include "link/download_frame.h"
#include "link/decoder_report.h"
#include "link/frame_decoder.h"
#include "byte_source.h"

using namespace kz417;
using kz417::fuzz::ByteSource;

namespace {

// Bytes with gaps of 0 to 255 ms, now and then a long silence, now and then
// a look at the clock with nothing arriving.
void feedNoise(FrameDecoder& decoder, ByteSource& bytes, double& time, std::size_t count) {
  for (std::size_t i = 0; i < count && !bytes.empty(); ++i) {
    const std::uint8_t byte = bytes.next();
    const std::uint8_t gap = bytes.next();
    time += gap == 255 ? 2.0 : gap * 0.001;
    if (gap % 17 == 16) decoder.quiet(time);
    decoder.feed(byte, time);
  }
}

std::size_t checkEvents(const std::vector<DecoderEvent>& events, int& lastDownload) {
  std::size_t length = 0;
  for (const DecoderEvent& event : events) {
    if (const auto* frame = std::get_if<DecodedFrame>(&event)) {
      length += describeFrame(*frame).size();
      fuzz::check(frame->position >= 1, "a frame at no position in its download");
      fuzz::check(frame->slot >= 1 && frame->slot <= 10, "a frame for a slot outside 1 to 10");
    } else if (const auto* damage = std::get_if<LineDamage>(&event)) {
      length += describeDamage(*damage).size();
    } else {
      const auto& verdict = std::get<DownloadVerdict>(event);
      length += describeVerdict(verdict).size();
      fuzz::check(verdict.download > lastDownload, "downloads told out of order");
      lastDownload = verdict.download;
      fuzz::check(!verdict.consistent || verdict.framesSeen == 10, "a consistent download of other than ten frames");
    }
  }
  return length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  ByteSource bytes(data + 1, size - 1);
  FrameDecoder decoder;
  double time = 100.0;
  int lastDownload = 0;
  std::vector<DecoderEvent> events;

  if (data[0] % 2 == 0) {
    feedNoise(decoder, bytes, time, size);
    decoder.finish();
    checkEvents(decoder.take(), lastDownload);
    return 0;
  }

  // Noise, a silence, one download as the link paces it, a silence, noise.
  feedNoise(decoder, bytes, time, bytes.next());
  const auto slot = static_cast<std::int16_t>(bytes.next() % 10 + 1);
  Payload payload{};
  for (auto& value : payload) value = static_cast<std::int16_t>(bytes.next());
  time += 1.0;
  const double start = time + pauseBeforeFrame;
  for (int frameNumber = 1; frameNumber <= framesPerDownload; ++frameNumber) {
    const DownloadFrame frame =
        buildDownloadFrame(frameNumber, static_cast<std::int16_t>(slot + 47), static_cast<std::int16_t>((slot - 1) * 4 + 24), payload);
    time += pauseBeforeFrame;
    for (int i = 0; i < downloadFrameLength; ++i) {
      if (i > 0) time += pauseAfterByte;
      decoder.feed(frame[static_cast<std::size_t>(i)], time);
    }
  }
  time += 1.0;
  decoder.quiet(time);
  const std::vector<DecoderEvent> sent = decoder.take();
  feedNoise(decoder, bytes, time, size);
  decoder.finish();
  checkEvents(sent, lastDownload);
  checkEvents(decoder.take(), lastDownload);

  int found = 0;
  for (const DecoderEvent& event : sent) {
    const auto* verdict = std::get_if<DownloadVerdict>(&event);
    if (!verdict || verdict->startTime < start - 1e-9) continue;
    ++found;
    fuzz::check(verdict->good(), "a download paced as the link sends it was not judged good");
    fuzz::check(verdict->slot == slot, "the download's slot was misread");
    for (std::size_t i = 0; i < payload.size(); ++i)
      fuzz::check(verdict->payload[i] == static_cast<std::uint8_t>(payload[i] & 0xFF), "the download's payload was misread");
  }
  fuzz::check(found == 1, "the download was not found as one download");
  return 0;
}
