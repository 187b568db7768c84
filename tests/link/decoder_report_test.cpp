#include "link/decoder_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "link/paced_line.h"

namespace kz417 {
namespace {

using namespace kz417::testing;

// Bytes read back from a file come as fast as they are read: the frames,
// their check bytes and the definition are judged, the pauses are not.
TEST(DecoderReport, ARecordingIsJudgedButNotItsPauses) {
  DecoderTiming timing;
  timing.arrivalTimes = false;
  FrameDecoder decoder(timing);
  for (const Bytes& frame : inbodDownload())
    for (std::uint8_t byte : frame) decoder.feed(byte, 5.0);
  decoder.finish();
  Found found = sort(decoder.take());
  ASSERT_EQ(found.verdicts.size(), 1u);
  EXPECT_FALSE(found.verdicts[0].pausesJudged);
  EXPECT_TRUE(found.verdicts[0].good());
  EXPECT_EQ(describeVerdict(found.verdicts[0]),
            "Download 1: memory location 1, address field $INBOD (standard sentence),\n"
            "    comma count 1\n"
            "  frames: 10 of 10, consistent\n"
            "  pauses: not judged: a recording carries no arrival times\n"
            "  damage: none\n"
            "  verdict: good\n");
  EXPECT_EQ(describeFrame(found.frames[1]),
            "5.000 s  download 1 frame 2: 24 30 49 4E 42 4F 44 01 31 66\n"
            "         slot 1, check byte right");
}

TEST(DecoderReport, VerdictText) {
  Line line;
  line.wireTime = 0;
  line.send(inbodDownload());
  line.decoder.finish();
  Found found = sort(line.decoder.take());
  ASSERT_EQ(found.verdicts.size(), 1u);
  EXPECT_EQ(describeVerdict(found.verdicts[0]),
            "Download 1: memory location 1, address field $INBOD (standard sentence),\n"
            "    comma count 1\n"
            "  frames: 10 of 10, consistent\n"
            "  pauses: kept; a pause cut by more than 3 ms would have shown\n"
            "  pauses: 4 not judged: nothing before the first read shows how late it came\n"
            "  pauses: late reads never count: a reader held up 100 ms, a 16 ms latency timer\n"
            "  damage: none\n"
            "  verdict: good\n");
  EXPECT_EQ(describeFrame(found.frames[1]),
            "100.290 s  download 1 frame 2: 24 30 49 4E 42 4F 44 01 31 66\n"
            "           slot 1, check byte right, after 0.100 s");

  // On a real line this tool's drain adds a byte's 2.08 ms to each pause:
  // slack enough to hide a cut, and the verdict says so.
  Line real;
  real.send(inbodDownload());
  real.decoder.finish();
  const std::string slack = describeVerdict(sort(real.decoder.take()).verdicts.at(0));
  EXPECT_NE(slack.find("  pauses: none seen short; on this line a cut of up to "), std::string::npos) << slack;
  EXPECT_NE(slack.find(" could pass unseen\n"
                       "    (the sender's own slack or the receive path's latency hides it)\n"),
            std::string::npos)
      << slack;

  // Every pause left out: the first three are told, the rest counted. The
  // pauses right after the download's first read are not judged: how late
  // that read came, nothing before it shows.
  Line hurried;
  hurried.framePause = hurried.bytePause = 0;
  hurried.send(inbodDownload());
  hurried.decoder.finish();
  const std::string text = describeVerdict(sort(hurried.decoder.take()).verdicts.at(0));
  EXPECT_NE(text.find("  pauses: SHORT before frame 1 byte 6: a pause of 0.010 s was at most 0.002 s\n"
                      "  pauses: SHORT before frame 1 byte 7: a pause of 0.010 s was at most 0.002 s\n"
                      "  pauses: SHORT before frame 1 byte 8: a pause of 0.010 s was at most 0.002 s\n"
                      "  pauses: 92 more SHORT\n"),
            std::string::npos)
      << text;
}

// Every line the monitor and the --simulate report print fits 80 columns,
// the longest definitions, damage and SHORT lines included.
TEST(DecoderReport, EveryLineFitsEightyColumns) {
  FramePayload fuel{'P', 'H', 'L', 'V', 1, 4, 118};  // product code 12, the longest name
  FramePayload odd{'A', 0x01, 0x02, 0x03, 0x04, 200, 201};  // every address byte shown by its code
  std::vector<Bytes> frames;
  for (const FramePayload& payload : {fuel, odd}) {
    frames.push_back(frameOf(10, payload, true));
    for (int i = 2; i <= 10; ++i) frames.push_back(frameOf(10, payload, false));
  }
  frames[3].erase(frames[3].begin() + 4);
  frames[14][9] ^= 0x11;
  Line line;
  line.time = 86399.0;  // a day's listening: the widest times
  line.cutByte = 100;
  line.cutTo = 0;
  line.send(frames);
  line.decoder.finish();
  std::string text;
  for (const DecoderEvent& event : line.decoder.take()) {
    if (const auto* frame = std::get_if<DecodedFrame>(&event)) text += describeFrame(*frame) + "\n";
    if (const auto* damage = std::get_if<LineDamage>(&event)) text += describeDamage(*damage) + "\n";
    if (const auto* verdict = std::get_if<DownloadVerdict>(&event)) text += describeVerdict(*verdict);
  }
  EXPECT_NE(text.find("    product code 12 (BQ-72 : Fuel Consumption)\n"), std::string::npos) << text;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
  }
}

}  // namespace
}  // namespace kz417
