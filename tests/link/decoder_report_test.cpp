/*
 * Checks the text of the link report word for word. Frames go byte by byte into a decoder, or
 * through a simulated line that keeps its own clock, and the resulting events are sorted into
 * frames and verdicts before they are described. Where only the wording matters, the tests fill in
 * a verdict by hand and skip the decoding. The last test joins the text of a whole damaged session
 * and measures its lines.
 */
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
  // Every byte gets the same time, 5.0, so pauses measured from these times would all be zero. The
  // good verdict below therefore depends on arrivalTimes being false.
  for (const Bytes& frame : inbodDownload())
    for (std::uint8_t byte : frame) decoder.feed(byte, 5.0);
  decoder.finish();
  Found found = sort(decoder.take());
  // An assertion that stops the test, because the lines below index verdicts[0].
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
  // Without arrival times the second line ends at the check byte; the timed frame in FrameText
  // adds "after 0.100 s". The second line is indented by the width of the printed time: 9 columns
  // after "5.000 s", 11 after "100.290 s".
  EXPECT_EQ(describeFrame(found.frames[1]),
            "5.000 s  download 1 frame 2: 24 30 49 4E 42 4F 44 01 31 66\n"
            "         slot 1, check byte right");
}

TEST(DecoderReport, FrameText) {
  Line line;
  line.wireTime = 0;
  line.send(inbodDownload());
  line.finish();
  Found found = sort(line.take());
  ASSERT_EQ(found.frames.size(), 10u);
  EXPECT_EQ(describeFrame(found.frames[1]),
            "100.290 s  download 1 frame 2: 24 30 49 4E 42 4F 44 01 31 66\n"
            "           slot 1, check byte right, after 0.100 s");
}

// Sets no pause counts or bounds, so each caller adds just the ones its wording needs. After
// "Download 1: " the 74 characters of the definition would make 86 columns, which is why the
// expected text breaks before "comma count 1".
DownloadVerdict goodInbod() {
  DownloadVerdict verdict;
  verdict.download = 1;
  verdict.definition = "memory location 1, address field $INBOD (standard sentence), comma count 1";
  verdict.framesSeen = 10;
  verdict.consistent = true;
  return verdict;
}

TEST(DecoderReport, VerdictText) {
  DownloadVerdict verdict = goodInbod();
  // Ten frames of ten bytes are 100 bytes, with 99 pauses between them.
  verdict.pausesTight = 99;
  verdict.tightBound = 0.003;
  EXPECT_EQ(describeVerdict(verdict),
            "Download 1: memory location 1, address field $INBOD (standard sentence),\n"
            "    comma count 1\n"
            "  frames: 10 of 10, consistent\n"
            "  pauses: all kept; a cut of more than 3 ms would have shown\n"
            "  damage: none\n"
            "  verdict: good\n");

  // Stopped part way: the frames seen were right, the rest never came.
  DownloadVerdict stopped = verdict;
  stopped.framesSeen = 5;
  stopped.consistent = false;
  stopped.stopped = true;
  // Five frames are 50 bytes, so 49 pauses. The pauses line still says "all kept", since it speaks
  // only of pauses that were seen; the missing frames alone make the verdict NOT GOOD.
  stopped.pausesTight = 49;
  EXPECT_EQ(describeVerdict(stopped),
            "Download 1: memory location 1, address field $INBOD (standard sentence),\n"
            "    comma count 1\n"
            "  frames: stopped after frame 5 of 10\n"
            "  pauses: all kept; a cut of more than 3 ms would have shown\n"
            "  damage: none\n"
            "  verdict: NOT GOOD\n");
}

// What the pauses line says of the pauses judged tightly, loosely or not at
// all, each said once and only where it applies.
TEST(DecoderReport, PauseLines) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*set)(DownloadVerdict&);
    const char* lines;
  };
  const Case cases[] = {
      {"the first pauses not judged",
       [](DownloadVerdict& v) {
         v.pausesTight = 95;
         // Bounds are rounded up to whole milliseconds, so the report never claims a finer check
         // than was made: 0.0031 s prints as 4 ms, while 0.003 s stays 3 ms.
         v.tightBound = 0.0031;
         v.pausesFirstUnjudged = 4;
       },
       "  pauses: all 95 judged kept; a cut of more than 4 ms would have shown\n"
       "  pauses: the first 4 pauses could not be judged:\n"
       "    the monitor had nothing to time them from\n"},
      {"the first pause not judged",
       [](DownloadVerdict& v) {
         v.pausesTight = 98;
         v.tightBound = 0.003;
         v.pausesFirstUnjudged = 1;
       },
       "  pauses: all 98 judged kept; a cut of more than 3 ms would have shown\n"
       "  pauses: the first pause could not be judged:\n"
       "    the monitor had nothing to time it from\n"},
      {"some judged loosely",
       [](DownloadVerdict& v) {
         v.pausesTight = 90;
         v.tightBound = 0.003;
         // Nine is the number of pauses between ten frames; the other 90 lie inside the frames,
         // nine in each.
         v.pausesLoose = 9;
         v.looseBound = 0.0441;
       },
       "  pauses: all kept; a cut of more than 3 ms would have shown,\n"
       "    at 9 of them only one of more than 45 ms\n"},
      {"only the frame pauses judged, loosely",
       [](DownloadVerdict& v) {
         v.pausesLoose = 9;
         v.looseBound = 0.035;
         v.pausesUnjudged = 90;
       },
       "  pauses: all 9 judged kept; a cut of more than 35 ms would have shown\n"
       "  pauses: 90 more could not be judged:\n"
       "    the bytes around them came late or together\n"},
      {"none judged",
       [](DownloadVerdict& v) { v.pausesUnjudged = 99; },
       "  pauses: 99 could not be judged: the bytes around them came late or together\n"},
      {"four SHORT",
       [](DownloadVerdict& v) {
         // Each entry gives frame, byte, the pause due and the most it can have been. Three are
         // written out and the rest are counted, so the fourth becomes "1 more SHORT".
         v.shortPauses = {{1, 2, 0.01, 0.002}, {1, 3, 0.01, 0.002}, {1, 4, 0.01, 0.0021}, {6, 1, 0.1, 0.05}};
       },
       "  pauses: SHORT before frame 1 byte 2: a pause of 0.010 s was at most 0.002 s\n"
       "  pauses: SHORT before frame 1 byte 3: a pause of 0.010 s was at most 0.002 s\n"
       "  pauses: SHORT before frame 1 byte 4: a pause of 0.010 s was at most 0.002 s\n"
       "  pauses: 1 more SHORT\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DownloadVerdict verdict = goodInbod();
    c.set(verdict);
    const std::string text = describeVerdict(verdict);
    const std::size_t from = text.find("  pauses: ");
    const std::size_t to = text.find("  damage: ");
    // Must come before substr, which throws if the start is npos.
    ASSERT_NE(from, std::string::npos) << text;
    EXPECT_EQ(text.substr(from, to - from), c.lines);
  }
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
  // The fourth frame of the first download loses its fifth byte. Only that inner vector shrinks,
  // so frames[14] below is still the fifth frame of the second download.
  frames[3].erase(frames[3].begin() + 4);
  frames[14][9] ^= 0x11;
  Line line;
  line.time = 86399.0;  // a day's listening: the widest times
  line.cutByte = 100;
  line.cutTo = 0;
  line.send(frames);
  line.finish();
  std::string text;
  for (const DecoderEvent& event : line.take()) {
    // An event holds one type, so one of the three branches at most adds text. Frame and damage
    // texts need a newline added, while a verdict already ends with its own; the scan below
    // measures only lines closed by a newline.
    if (const auto* frame = std::get_if<DecodedFrame>(&event)) text += describeFrame(*frame) + "\n";
    if (const auto* damage = std::get_if<LineDamage>(&event)) text += describeDamage(*damage) + "\n";
    if (const auto* verdict = std::get_if<DownloadVerdict>(&event)) text += describeVerdict(*verdict);
  }
  // Makes sure the longest name was really printed; otherwise the width check could pass without
  // having met it.
  EXPECT_NE(text.find("    product code 12 (BQ-72 : Fuel Consumption)\n"), std::string::npos) << text;
  std::size_t start = 0;
  // The newline itself is not counted: one found 80 places after start passes, 81 fails. The step
  // moves start past the newline before searching again.
  for (std::size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
  }
}

}  // namespace
}  // namespace kz417
