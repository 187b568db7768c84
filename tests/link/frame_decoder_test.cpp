/*
 * Checks that timed bytes fed to a FrameDecoder come out as the right frames, damage notes and
 * download verdicts. Most tests send ten-byte frames through a Line, which stamps each byte with
 * simulated time, then drain the events with take() and split them with sort() into frames,
 * damage, verdicts and an order string of F, D and V. A verdict comes only when its download is
 * closed, so finish() or a long silence must precede the last take(). The pause tests run the rows
 * of pauseCases() through judged(). The last two tests feed a decoder directly, from a
 * pseudo-random stream and from the sender's recorded writes.
 */
#include "link/frame_decoder.h"

#include <gtest/gtest.h>

#include "link/decoder_report.h"
#include "link/download_frame.h"
#include "link/paced_line.h"
#include "link/serial_port.h"
#include "sentence/sentence_definition.h"
#include "support/test_doubles.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kz417 {
namespace {

using namespace kz417::testing;

TEST(FrameDecoder, AWholeDownloadIsGood) {
  Line line;
  line.send(inbodDownload());
  std::vector<DecoderEvent> events = line.take();
  EXPECT_TRUE(sort(events).verdicts.empty()) << "the download stays open until the line falls quiet";
  line.silence(0.6);
  // take() hands over what has gathered so far and removes it, so the verdict that the silence
  // brings must be appended to the ten frames taken earlier before the full order can be checked.
  for (DecoderEvent& event : line.take()) events.push_back(event);
  Found found = sort(events);
  ASSERT_EQ(found.order, std::string(10, 'F') + "V");
  for (int i = 0; i < 10; ++i) {
    const DecodedFrame& frame = found.frames[i];
    EXPECT_EQ(frame.position, i + 1);
    EXPECT_EQ(frame.slot, 1);
    // The first frame's check byte is the XOR of its seven payload bytes: 49^4E^42^4F^44^01^31 =
    // 7E. The nine repeats also mix in a term for the slot, 24 (0x18) for slot 1, which gives
    // 7E^18 = 66.
    EXPECT_EQ(frame.check, i == 0 ? 0x7E : 0x66);
    EXPECT_TRUE(frame.checkRight);
  }
  const DownloadVerdict& verdict = found.verdicts[0];
  EXPECT_EQ(verdict.definition, "memory location 1, address field $INBOD (standard sentence), comma count 1");
  EXPECT_EQ(verdict.framesSeen, 10);
  EXPECT_TRUE(verdict.consistent);
  EXPECT_TRUE(verdict.pausesJudged);
  EXPECT_TRUE(verdict.shortPauses.empty());
  EXPECT_TRUE(verdict.damage.empty());
  EXPECT_TRUE(verdict.good());
  // The pause is an optional value. The ASSERT ends the test here if it is absent, so the next
  // line never dereferences an empty one.
  ASSERT_TRUE(found.frames[1].pauseBefore);
  EXPECT_NEAR(*found.frames[1].pauseBefore, 0.1, 1e-9);
}

TEST(FrameDecoder, SlotTenUsesItsOwnRepeatCheckByte) {
  Bytes first = inbodFirst, repeat = inbodFirst;
  // Slot characters run from "0" for slot 1 to "9" (0x39) for slot 10. The first frame's check
  // byte covers the payload alone, so it stays 7E in any slot.
  first[1] = repeat[1] = 0x39;
  // The term for slot 10 is (10 - 1) * 4 + 24 = 60, or 0x3C, and 7E^3C = 42.
  repeat[9] = 0x42;
  Line line;
  line.send(first);
  for (int i = 2; i <= 10; ++i) line.send(repeat);
  line.finish();
  Found found = sort(line.take());
  ASSERT_EQ(found.verdicts.size(), 1u);
  EXPECT_TRUE(found.verdicts[0].good());
  EXPECT_EQ(found.verdicts[0].slot, 10);
  EXPECT_EQ(found.verdicts[0].definition.substr(0, 19), "memory location 10,");

  // Slot 1's repeat check byte is wrong in slot 10.
  Line wrong;
  wrong.send(first);
  // These frames carry slot 10's character but end in 66, which is right only for slot 1. The
  // first frame is still right, so the nine repeats give nine damage notes.
  for (int i = 2; i <= 10; ++i) wrong.send(Bytes{0x24, 0x39, 0x49, 0x4E, 0x42, 0x4F, 0x44, 0x01, 0x31, 0x66});
  wrong.finish();
  Found bad = sort(wrong.take());
  ASSERT_EQ(bad.verdicts.size(), 1u);
  EXPECT_FALSE(bad.verdicts[0].consistent);
  EXPECT_EQ(bad.damage.size(), 9u);
  EXPECT_EQ(bad.damage[0].text, "download 1 frame 2: check byte 66, 42 expected");
}

TEST(FrameDecoder, StartAndCheckBytesInsideAFrameAreData) {
  // Address "$0ABC" puts "$0" inside the payload; its check byte is 0x24.
  FramePayload payload{'$', '0', 'A', 'B', 'C', 0x10, 0x40};
  std::uint8_t check = 0;
  for (std::uint8_t byte : payload) check ^= byte;
  // XORing the last payload byte with the difference between the present check and 0x24 moves the
  // whole XOR to 0x24. Here check is 04, so the byte becomes 40^04^24 = 60 and the first frame
  // ends in a "$". The repeats end in 24^18 = 3C.
  payload[6] ^= check ^ 0x24;
  Bytes first = frameOf(1, payload, true);
  ASSERT_EQ(first.back(), 0x24);
  Line line;
  line.send(first);
  for (int i = 2; i <= 10; ++i) line.send(frameOf(1, payload, false));
  line.finish();
  Found found = sort(line.take());
  EXPECT_EQ(found.order, std::string(10, 'F') + "V");
  EXPECT_TRUE(found.verdicts[0].good());
}

// Damage of each kind: the decoder names it, keeps the frames after it and
// finds the download not consistent.
TEST(FrameDecoder, DamageIsNamedAndTheFramesAfterItSurvive) {
  // A frame that keeps its ten bytes is still decoded, with a wrong check, so framesDecoded is 10.
  // One that lost bytes yields only a damage note, which leaves 9.
  struct Case {
    const char* name;
    int frame;                        // 1 to 10, the frame damaged
    void (*damage)(Bytes& frame);
    int framesDecoded;                // whole frames found
    const char* text;                 // the damage reported
  };
  const Case cases[] = {
      {"wrong check byte", 4, [](Bytes& f) { f[9] = 0x67; }, 10, "download 1 frame 4: check byte 67, 66 expected"},
      {"damaged payload byte", 1, [](Bytes& f) { f[4] = 0x43; }, 10, "download 1 frame 1: check byte 7E, 7F expected"},
      {"missing payload byte", 3, [](Bytes& f) { f.erase(f.begin() + 5); }, 9,
       "download 1 frame 3: a byte missing, 9 of 10 bytes: 24 30 49 4E 42 44 01 31 66"},
      {"missing check byte", 7, [](Bytes& f) { f.pop_back(); }, 9,
       "download 1 frame 7: a byte missing, 9 of 10 bytes: 24 30 49 4E 42 4F 44 01 31"},
      {"frame cut short", 5, [](Bytes& f) { f.resize(4); }, 9,
       "download 1 frame 5: cut short after 4 of 10 bytes: 24 30 49 4E"},
      {"last frame cut short", 10, [](Bytes& f) { f.resize(6); }, 9,
       "download 1 frame 10: cut short after 6 of 10 bytes: 24 30 49 4E 42 4F"},
      {"damaged slot character", 6, [](Bytes& f) { f[1] = 0x31; }, 10,
       "download 1 frame 6: check byte 66, 62 expected"},
  };
  // Each case runs twice. Damage must be named from the byte values alone when there are no pauses
  // to mark where a frame begins.
  for (bool paced : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (paced ? ", paced" : ", all bytes at once"));
      std::vector<Bytes> frames = inbodDownload();
      // The frames are built afresh for each case, so damage never carries over. Cases count
      // frames from 1, the vector from 0.
      c.damage(frames[c.frame - 1]);
      Line line;
      if (!paced) line.framePause = line.bytePause = 0;
      line.send(frames);
      line.finish();
      Found found = sort(line.take());
      ASSERT_EQ(found.verdicts.size(), 1u);
      EXPECT_EQ(static_cast<int>(found.frames.size()), c.framesDecoded);
      ASSERT_EQ(found.damage.size(), 1u);
      EXPECT_EQ(found.damage[0].text, c.text);
      const DownloadVerdict& verdict = found.verdicts[0];
      // A frame that lost bytes is not decoded but still takes its place in the download, so the
      // count stays at ten in every case.
      EXPECT_EQ(verdict.framesSeen, 10);
      EXPECT_FALSE(verdict.consistent);
      EXPECT_FALSE(verdict.good());
      EXPECT_EQ(verdict.damage, std::vector<std::string>{c.text});
      // The definition must come out right even when the damaged frame is the first one or carries
      // another slot's character.
      EXPECT_EQ(verdict.definition, "memory location 1, address field $INBOD (standard sentence), comma count 1");
      // Adding the flags counts the right frames. It is 9 both ways: ten decoded with one wrong,
      // or nine decoded and all right.
      int right = 0;
      for (const DecodedFrame& frame : found.frames) right += frame.checkRight;
      EXPECT_EQ(right, 9);
      // The frames after a lost one keep their own numbers, so the last decoded frame is number
      // 10, unless frame 10 itself was the one lost or damaged. In the cases here, damage to frame
      // 10 always loses it.
      EXPECT_EQ(found.frames.back().position, c.frame == 10 ? 9 : 10);
    }
  }
}

// "$" and a digit are payload too (address A$2BC): a damaged check byte
// there is named in its own frame, not taken for a frame cut short and a
// second download starting inside it; a frame that did lose a byte in front
// of such a payload is still found.
TEST(FrameDecoder, AStartInsideThePayloadOfADamagedFrameIsData) {
  // The "$2" here looks like the start of a frame for slot 3. The payload XORs to 66, so the first
  // frame ends in 66 and the repeats in 66^18 = 7E.
  const FramePayload payload{'A', '$', '2', 'B', 'C', 1, 49};
  std::vector<Bytes> download{frameOf(1, payload, true)};
  for (int i = 2; i <= 10; ++i) download.push_back(frameOf(1, payload, false));
  struct Case {
    const char* what;
    int frame;
    void (*damage)(Bytes& frame);
    int framesDecoded;
    const char* text;
  };
  const Case cases[] = {
      {"a damaged check byte", 4, [](Bytes& f) { f[9] ^= 0x01; }, 10, "download 1 frame 4: check byte 7F, 7E expected"},
      {"the last frame's check byte damaged", 10, [](Bytes& f) { f[9] ^= 0x01; }, 10,
       "download 1 frame 10: check byte 7F, 7E expected"},
      {"a damaged payload byte", 1, [](Bytes& f) { f[5] ^= 0x01; }, 10, "download 1 frame 1: check byte 66, 67 expected"},
      {"a missing byte", 6, [](Bytes& f) { f.erase(f.begin() + 2); }, 9,
       "download 1 frame 6: a byte missing, 9 of 10 bytes: 24 30 24 32 42 43 01 31 7E"},
  };
  for (bool paced : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (paced ? ", paced" : ", all bytes at once"));
      std::vector<Bytes> frames = download;
      c.damage(frames[c.frame - 1]);
      Line line;
      if (!paced) line.framePause = line.bytePause = 0;
      line.send(frames);
      line.finish();
      Found found = sort(line.take());
      // A second verdict would mean that the "$2" inside the payload was taken for the start of
      // another download. The order string is printed to show where it split.
      ASSERT_EQ(found.verdicts.size(), 1u) << found.order;
      EXPECT_EQ(static_cast<int>(found.frames.size()), c.framesDecoded);
      EXPECT_EQ(found.verdicts[0].framesSeen, 10);
      EXPECT_EQ(found.verdicts[0].damage, std::vector<std::string>{c.text});
      EXPECT_EQ(found.verdicts[0].definition,
                "memory location 1, address field $A$2BC (standard sentence), comma count 1");
    }
  }
}

TEST(FrameDecoder, StrayBytesAndAFalseStartAreSkipped) {
  Line line;
  // The 0x24 opens a possible frame, but 0x41 is no slot character, so the false start joins the
  // two bytes before it and all four are reported as one run of stray bytes.
  for (std::uint8_t byte : {0x00, 0xFF, 0x24, 0x41}) line.receive(byte, line.time += 0.01);
  line.send(inbodDownload());
  line.receive(0x24, line.time += 0.01);  // a lone "$" after the download
  line.finish();
  Found found = sort(line.take());
  // The lone "$" is reported before the verdict because the download is still open when it
  // arrives. Only finish() closes it.
  EXPECT_EQ(found.order, "D" + std::string(10, 'F') + "DV");
  EXPECT_EQ(found.damage[0].text, "4 stray bytes outside any frame");
  EXPECT_EQ(found.damage[1].text, "1 stray byte outside any frame");
  EXPECT_EQ(found.verdicts[0].framesSeen, 10);
  EXPECT_TRUE(found.verdicts[0].consistent);
  // Stray bytes leave the ten frames in agreement, so the download is consistent, but good() asks
  // for more than that and fails.
  EXPECT_FALSE(found.verdicts[0].good());
}

TEST(FrameDecoder, FramesCutShortBeforeADownloadCountAsItsFirstOnes) {
  // Two fragments put the whole frame at place 3. Twelve would put it at 13, so that case checks
  // the cap of ten.
  for (int cut : {2, 12}) {
    Line line;
    for (int i = 0; i < cut; ++i) line.send(Bytes{0x24, 0x30, 0x49, 0x4E, 0x42});
    line.send(inbodRepeat);
    line.finish();
    Found found = sort(line.take());
    ASSERT_EQ(found.frames.size(), 1u);
    EXPECT_EQ(found.frames[0].position, std::min(cut + 1, 10));
    ASSERT_EQ(found.verdicts.size(), 1u);
    EXPECT_EQ(found.verdicts[0].framesSeen, std::min(cut + 1, 10));
  }
}

TEST(FrameDecoder, ADownloadSeenWithoutItsFirstFrame) {
  std::vector<Bytes> frames = inbodDownload();
  frames.erase(frames.begin());
  Line line;
  line.send(frames);
  line.finish();
  Found found = sort(line.take());
  ASSERT_EQ(found.verdicts.size(), 1u);
  // The missing check byte can be worked out from a repeat: taking slot 1's term off again gives
  // 66^18 = 7E. Counting then starts at place 2, as if the first frame had been there.
  EXPECT_EQ(found.damage.at(0).text, "download 1: its first frame (check byte 7E) was not seen");
  EXPECT_EQ(found.frames.front().position, 2);
  EXPECT_TRUE(found.frames.front().checkRight);
  EXPECT_EQ(found.frames.back().position, 10);
  EXPECT_FALSE(found.verdicts[0].consistent);
}

TEST(FrameDecoder, DownloadsAreTellApartBySilenceSentenceAndFirstFrame) {
  // The address IIMTW followed by comma count 2 and the byte 50. The INBOD payload ends in 1 and
  // 49 in the same way.
  FramePayload iimtw{73, 73, 77, 84, 87, 2, 50};
  std::vector<Bytes> other{frameOf(2, iimtw, true)};
  for (int i = 2; i <= 10; ++i) other.push_back(frameOf(2, iimtw, false));

  Line line;
  line.send(inbodDownload());
  line.silence(3.0);  // the operator answers the questions again
  line.send(inbodDownload());
  line.send(other);  // right behind it, without a silence
  // This frame and the next are identical, yet they must not join into one download: each opens
  // its own, and each gets a verdict with one frame seen.
  line.send(inbodDownload().front());
  line.send(inbodDownload().front());  // a first frame always opens a download
  line.finish();
  Found found = sort(line.take());
  EXPECT_EQ(found.order, std::string(10, 'F') + "V" + std::string(10, 'F') + "V" + std::string(10, 'F') + "VFVFV");
  ASSERT_EQ(found.verdicts.size(), 5u);
  EXPECT_TRUE(found.verdicts[0].good());
  EXPECT_TRUE(found.verdicts[1].good());
  EXPECT_TRUE(found.verdicts[2].good());
  EXPECT_EQ(found.verdicts[2].slot, 2);
  EXPECT_EQ(found.verdicts[3].framesSeen, 1);
  EXPECT_FALSE(found.verdicts[3].consistent);
  EXPECT_EQ(found.frames[10].download, 2);
  EXPECT_EQ(found.frames[10].position, 1);
  ASSERT_TRUE(found.frames[10].pauseBefore);
  // The pause runs from the last byte of the earlier download, across the silence: 3.0 s plus the
  // usual 0.1 s before a frame.
  EXPECT_NEAR(*found.frames[10].pauseBefore, 3.1, 1e-9);
}

TEST(FrameDecoder, ASilenceShorterThanTheGapKeepsTheDownloadOpen) {
  Line line;
  std::vector<Bytes> frames = inbodDownload();
  line.send(std::vector<Bytes>(frames.begin(), frames.begin() + 5));
  // Together with the 0.1 s frame pause this makes 0.49 s between two bytes, just under the 0.5 s
  // that closes a download.
  line.silence(0.39);  // and the pause before the next frame
  line.send(std::vector<Bytes>(frames.begin() + 5, frames.end()));
  line.silence(0.49);
  EXPECT_TRUE(sort(line.take()).verdicts.empty());
  // This brings the quiet time to 0.49 + 0.01 = 0.5 s, which is enough to close the download. The
  // frames were drained by the take() above, so only the verdict is left to collect.
  line.silence(0.01);
  Found found = sort(line.take());
  ASSERT_EQ(found.verdicts.size(), 1u);
  EXPECT_EQ(found.verdicts[0].framesSeen, 10);
  // A pause longer than asked for does not count against the download. Only short ones do.
  EXPECT_TRUE(found.verdicts[0].good());
}

// A download that simply ended part way, its frames right, was stopped:
// not a damaged one, which is not consistent.
TEST(FrameDecoder, ADownloadThatEndedPartWayWasStopped) {
  std::vector<Bytes> frames = inbodDownload();
  frames.resize(5);
  Line stopped;
  stopped.send(frames);
  stopped.finish();
  const DownloadVerdict verdict = sort(stopped.take()).verdicts.at(0);
  EXPECT_TRUE(verdict.stopped);
  EXPECT_EQ(verdict.framesSeen, 5);
  EXPECT_FALSE(verdict.consistent);
  EXPECT_FALSE(verdict.good());

  // Still only five frames, but frame 3 now ends in 67 instead of 66. Any damage rules out the
  // stopped verdict, even though the download also ended early.
  frames[2][9] ^= 0x01;  // a wrong check byte
  Line damaged;
  damaged.send(frames);
  damaged.finish();
  EXPECT_FALSE(sort(damaged.take()).verdicts.at(0).stopped);

  frames = inbodDownload();
  frames[7].resize(4);  // a frame cut short, the rest after it
  Line cut;
  cut.send(frames);
  cut.finish();
  EXPECT_FALSE(sort(cut.take()).verdicts.at(0).stopped);
}

// The pause verdict, sender and receiver as in the field. Each case: how
// the sender paced, how the path and the reader delayed, the byte named
// SHORT (0 for none), and the most the stated bound may be (a kept
// download on a prompt line states a small one).
struct PauseCase {
  // The defaults let a row stop early: no byte named short, any stated bound accepted and no
  // particular line of text looked for.
  PauseCase(std::string what, std::function<void(Line&)> setUp, int shortBefore = 0, double boundAtMost = 0,
            std::string told = {})
      : what(std::move(what)),
        setUp(std::move(setUp)),
        shortBefore(shortBefore),
        boundAtMost(boundAtMost),
        told(std::move(told)) {}
  std::string what;
  std::function<void(Line&)> setUp;
  int shortBefore;     // the download byte (1 to 100) named SHORT; 0 for kept
  double boundAtMost;  // for a kept one: the largest bound it may state; 0 for any
  std::string told;    // a line of the verdict, or empty
};

// Pacing on a real 4800 baud line as this tool paces it: each byte drained
// (2.08 ms), then its pause: 12.08 ms start to start, 102.08 ms before a "$".
void realLine(Line& line) { line.wireTime = Line::byteTime; }

// Rows mix two ways of counting. cutByte and shortBefore count download bytes from 1, while
// lateReads and stalls count from 0, so byte 61 (frame 7 byte 1) would be index 60 there.
std::vector<PauseCase> pauseCases() {
  // Changes nothing, so the Line keeps its own pacing: 0.1 s before each frame and 0.01 s between
  // bytes.
  auto exact = [](Line&) {};
  std::vector<PauseCase> cases = {
      {"an exact schedule", exact, 0, 0.003, "  pauses: all kept; a cut of more than 3 ms would have shown\n"},
      {"each pause 2 ms short, within the tolerance",
       [](Line& line) {
         line.framePause = 0.098;
         line.bytePause = 0.008;
       }},
      {"a 0.1 s pause cut to 0.05 s",
       [](Line& line) {
         line.cutByte = 61;
         line.cutTo = 0.05;
       },
       61, 0, "  pauses: SHORT before frame 7 byte 1: a pause of 0.100 s was at most 0.050 s\n"},
      {"a pause 3.5 ms short, beyond the tolerance",
       [](Line& line) {
         // 10 ms cut to 6.5 ms is 3.5 ms short and must be named. The row above, with every pause
         // 2 ms short, must pass.
         line.cutByte = 36;
         line.cutTo = 0.0065;
       },
       36, 0, "  pauses: SHORT before frame 4 byte 6: a pause of 0.010 s was at most 0.007 s\n"},
      {"a pause left out among late reads",
       [](Line& line) {
         line.cutByte = 13;
         line.cutTo = 0;
         line.lateReads = {{5, 0.03}};
       },
       13, 0, "  pauses: SHORT before frame 2 byte 3: a pause of 0.010 s was at most 0.000 s\n"},
      {"a cut right after a bunch read late",
       [](Line& line) {
         // Index 33 is byte 34. Read 12 ms late, it comes in one read with byte 35, due 10 ms
         // after it. Byte 36, cut to 4 ms, then arrives only 2 ms after that read, and the verdict
         // must still state 4 ms.
         line.cutByte = 36;
         line.cutTo = 0.004;
         line.lateReads = {{23, 0.04}, {33, 0.012}, {50, 0.04}, {86, 0.04}};
       },
       36, 0, "  pauses: SHORT before frame 4 byte 6: a pause of 0.010 s was at most 0.004 s\n"},
      {"a 1 ms latency timer and one cut",
       [](Line& line) {
         line.latencyStep = 0.001;
         line.latencyPhase = 0.0003;
         line.cutByte = 45;
         line.cutTo = 0.004;
       },
       45},
      {"reader stalls of 40 ms three times", [](Line& line) { line.lateReads = {{23, 0.04}, {50, 0.04}, {86, 0.04}}; }},
      {"three reader stalls of 40 ms in a row", [](Line& line) { line.lateReads = {{44, 0.04}, {48, 0.04}, {52, 0.04}}; }},
      {"a reader stall of 100 ms at a frame's start", [](Line& line) { line.lateReads = {{40, 0.1}}; }},
      {"a reader stall of 100 ms inside a frame", [](Line& line) { line.lateReads = {{74, 0.1}}; }},
      {"a whole frame in one read, its pause before included", [](Line& line) { line.lateReads = {{39, 0.2}}; }},
      {"the last check byte read late", [](Line& line) { line.lateReads = {{99, 0.3}}; }},
      {"late every few bytes",
       [](Line& line) { line.lateReads = {{5, 0.015}, {15, 0.03}, {31, 0.012}, {44, 0.05}, {61, 0.02}, {77, 0.09}}; }},
      {"the first byte alone read late", [](Line& line) { line.lateReads = {{0, 0.009}}; }, 0, 0,
       "  pauses: the first pause could not be judged:\n    the monitor had nothing to time it from\n"},
      {"a first read of three bytes, 25 ms late", [](Line& line) { line.lateReads = {{0, 0.025}}; }, 0, 0,
       "  pauses: the first 3 pauses could not be judged:\n    the monitor had nothing to time them from\n"},
      {"a sender at exactly 10 ms on a coarse clock that stretches some pauses to 55 ms",
       [](Line& line) { line.coarse = {3, 14, 27, 38, 49, 72, 85, 99}; }, 0, 0.003},
      {"a reader that wakes 0.2 ms after each byte", [](Line& line) { line.wakeUp = 0.0002; }, 0, 0.0036},
      // This tool on a real line: its drain is slack the verdict must not
      // mistake for the reader's delay.
      {"this tool on a real line", realLine, 0, 0.003,
       "  pauses: all kept; a cut of more than 3 ms would have shown\n"},
      {"this tool on a real line, the pause before frame 5 cut to 78 ms",
       [](Line& line) {
         // The wire adds its 2.08 ms to the cut pause, so the bytes start 80.08 ms apart, nearly
         // 20 ms under the 100 ms asked for.
         realLine(line);
         line.cutByte = 41;
         line.cutTo = 0.078;
       },
       41},
      {"this tool on a real line, the pause before frame 8 cut by 22 ms",
       [](Line& line) {
         realLine(line);
         line.cutByte = 71;
         line.cutTo = 0.1 - 0.022;
       },
       71},
      {"this tool on a real line through a hub that holds bytes back 95 ms from frame 9's \"$\", then 100 ms",
       [](Line& line) {
         // Index 80 is the "$" of frame 9, index 91 the second byte of frame 10. Both delays arise
         // on the path, not at the sender, so no pause may be called short.
         realLine(line);
         line.stalls = {{80, 0.095}, {91, 0.1}};
       }},
  };
  for (double overshoot : {0.0001, 0.0002}) {
    for (int cut : {6, 56, 96}) {
      cases.push_back({"every pause " + std::to_string(overshoot * 1000).substr(0, 3) + " ms long, byte " +
                           std::to_string(cut) + "'s cut to 4 ms",
                       [overshoot, cut](Line& line) {
                         line.overshoot = overshoot;
                         line.cutByte = cut;
                         // The overshoot is added to every pause, the cut one too, so it is taken
                         // off here to make the cut pause come out at 4 ms.
                         line.cutTo = 0.004 - overshoot;
                       },
                       cut});
    }
  }
  for (int cut : {6, 56, 96}) {
    // Start to start this is 4 + 2.08 = 6.08 ms, which is 3.92 ms short and so beyond the 3 ms
    // bound.
    cases.push_back({"this tool on a real line, byte " + std::to_string(cut) + "'s pause cut to 4 ms",
                     [cut](Line& line) {
                       realLine(line);
                       line.cutByte = cut;
                       line.cutTo = 0.004;
                     },
                     cut});
  }
  // Sixteen phases 1 ms apart step through the whole period of the 16 ms timer, so the result
  // cannot hang on where the download happens to fall within it.
  for (int phase = 0; phase < 16; ++phase) {
    cases.push_back({"a 16 ms latency timer at phase " + std::to_string(phase) + " ms",
                     [phase](Line& line) {
                       line.latencyStep = 0.016;
                       line.latencyPhase = phase / 1000.0;
                     }});
    // An exact sender, a 16 ms latency timer and the reader held 100 ms once.
    for (int held : {3, 18, 40, 47, 59, 66, 80, 95, 99}) {
      cases.push_back({"a 16 ms latency timer at phase " + std::to_string(phase) + " ms, the reader held 100 ms at byte " +
                           std::to_string(held),
                       [phase, held](Line& line) {
                         // The loop variables are captured by value because these functions are
                         // called long after the loops have ended. A reference would dangle.
                         line.latencyStep = 0.016;
                         line.latencyPhase = phase / 1000.0;
                         line.lateReads = {{held, 0.1}};
                       }});
    }
  }
  return cases;
}

// Runs one whole download under the given setup and returns its verdict. A cutByte above 0 also
// shortens the pause before that byte, and cutTo is then the time wanted from one byte's start to
// the next.
DownloadVerdict judged(const std::function<void(Line&)>& setUp, int cutByte = 0, double cutTo = 0) {
  Line line;
  setUp(line);
  if (cutByte > 0) {
    line.cutByte = cutByte;
    // The Line adds the wire time to each pause, so it is taken off first. A wanted 6.5 ms becomes
    // a pause of 4.42 ms on the real line. setUp must already have run, since it may set the wire
    // time.
    line.cutTo = cutTo - line.wireTime;
  }
  line.send(inbodDownload());
  line.finish();
  const Found found = sort(line.take());
  EXPECT_EQ(found.verdicts.size(), 1u);
  // ASSERT cannot be used in a function that returns a value, and EXPECT carries on after a
  // failure, so an empty list must not be indexed here.
  return found.verdicts.empty() ? DownloadVerdict{} : found.verdicts[0];
}

// The largest shortfall the verdict states could have passed unseen.
double statedBound(const DownloadVerdict& verdict) { return std::max(verdict.tightBound, verdict.looseBound); }

TEST(FrameDecoder, PausesJudgedFromWhatEachReadShows) {
  for (const PauseCase& c : pauseCases()) {
    SCOPED_TRACE(c.what);
    const DownloadVerdict verdict = judged(c.setUp);
    const std::string text = describeVerdict(verdict);
    EXPECT_TRUE(verdict.consistent);
    if (c.shortBefore == 0) {
      EXPECT_TRUE(verdict.shortPauses.empty()) << text;
      EXPECT_TRUE(verdict.good()) << text;
      // A row that gives a bound also claims that every pause was timed closely. A hundred bytes
      // have 99 pauses between them.
      if (c.boundAtMost > 0) {
        EXPECT_EQ(verdict.pausesTight, 99) << text;
        EXPECT_LE(verdict.tightBound, c.boundAtMost + 1e-9) << text;
      }
    } else {
      ASSERT_FALSE(verdict.shortPauses.empty()) << text;
      // Turns the download byte into frame and byte, both from 1: byte 61 gives 60 / 10 + 1 = 7
      // and 60 % 10 + 1 = 1, frame 7 byte 1.
      EXPECT_EQ(verdict.shortPauses[0].frame, (c.shortBefore - 1) / 10 + 1) << text;
      EXPECT_EQ(verdict.shortPauses[0].byte, (c.shortBefore - 1) % 10 + 1) << text;
      EXPECT_EQ(verdict.shortPauses.size(), 1u) << text;
      EXPECT_NE(text.find("  verdict: NOT GOOD\n"), std::string::npos) << text;
    }
    // Rows without a line pass here, because searching for an empty string finds it at position 0.
    EXPECT_NE(text.find(c.told), std::string::npos) << text;
  }
}

// What the verdict states it would have seen, it sees: on each kept case,
// a pause cut a little more than the stated bound below its length is
// caught wherever it lies, but at the pauses it counts loose or not judged.
TEST(FrameDecoder, NoCutLargerThanTheStatedBoundPasses) {
  for (const PauseCase& c : pauseCases()) {
    if (c.shortBefore != 0) continue;
    SCOPED_TRACE(c.what);
    const DownloadVerdict kept = judged(c.setUp);
    ASSERT_TRUE(kept.good()) << describeVerdict(kept);
    // Pauses the verdict admits it could not judge. A cut there may go unseen without breaking its
    // word.
    const int unjudged = kept.pausesFirstUnjudged + kept.pausesUnjudged;
    struct Claim {
      double bound;
      int mayPass;  // pauses the claim leaves out
    };
    // Two claims are tested. The larger of the two bounds must hold for all but the unjudged
    // pauses. The tight bound, where there are tight pauses, must hold for all but the unjudged
    // and the loose ones.
    std::vector<Claim> claims{{statedBound(kept), unjudged}};
    if (kept.pausesTight > 0) claims.push_back({kept.tightBound, unjudged + kept.pausesLoose});
    for (const Claim& claim : claims) {
      int passed = 0;
      // Starts at byte 2, since byte 1 has no pause before it within the download.
      for (int cutByte = 2; cutByte <= 100; ++cutByte) {
        // Every tenth byte plus one is a "$" with a 0.1 s pause before it; the others have 0.01 s.
        // The cut goes 0.5 ms past the bound: with a bound of 3 ms the pauses become 96.5 ms or
        // 6.5 ms.
        const double length = (cutByte % 10 == 1 ? 0.1 : 0.01) - claim.bound - 0.0005;
        if (length < 0) continue;  // no cut of that size exists
        const DownloadVerdict cut = judged(c.setUp, cutByte, length);
        if (cut.pausesKept()) ++passed;
      }
      // Only the number of missed cuts is compared, not which pauses they were.
      EXPECT_LE(passed, claim.mayPass) << "a cut of more than " << claim.bound * 1000 << " ms\n"
                                       << describeVerdict(kept);
    }
  }
}

// Whatever arrives, the decoder keeps its own rules: no more than ten
// frames to a download, places 1 to 10, every frame's bytes as they came.
TEST(FrameDecoder, AnyByteStreamKeepsTheRules) {
  std::uint32_t seed = 12345;
  // Unsigned arithmetic wraps at 32 bits by definition, so each run gives the same streams. The
  // top eight bits are returned, because the low bits of such a generator repeat after short
  // periods.
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 24;
  };
  for (int stream = 0; stream < 200; ++stream) {
    FrameDecoder decoder;
    double time = 0;
    for (int i = 0; i < 400; ++i) {
      std::uint32_t pick = next();
      // Mostly bytes that make frames likely: "$", slot characters, a few payload values.
      std::uint8_t byte = pick < 60 ? 0x24 : pick < 120 ? static_cast<std::uint8_t>('0' + pick % 10)
                                                        : static_cast<std::uint8_t>(next());
      // About a quarter of the steps are frame pauses, and a few of the rest are 0.6 s, long
      // enough to close a download. Without those the streams would hardly test the splitting by
      // silence.
      time += (next() % 4 == 0) ? 0.1 : (next() % 50 == 0 ? 0.6 : 0.01);
      decoder.feed(byte, time);
      // Reports quiet time without moving the clock on, so the next byte may carry an earlier time
      // than this call did. The rules must hold then too.
      if (next() % 16 == 0) decoder.quiet(time + 0.3);
    }
    // Closes a download still open at the end of the stream, so that its verdict is checked as
    // well.
    decoder.finish();
    for (const DecoderEvent& event : decoder.take()) {
      if (const auto* frame = std::get_if<DecodedFrame>(&event)) {
        ASSERT_GE(frame->position, 1);
        ASSERT_LE(frame->position, 10);
        ASSERT_GE(frame->slot, 1);
        ASSERT_LE(frame->slot, 10);
      } else if (const auto* verdict = std::get_if<DownloadVerdict>(&event)) {
        ASSERT_GE(verdict->framesSeen, 1);
        ASSERT_LE(verdict->framesSeen, 10);
        ASSERT_FALSE(verdict->definition.empty());
      }
    }
  }
}

// The whole road: a definition of each kind, its payload, the frames and
// their pacing as the link sends them, decoded back to what was asked.
TEST(FrameDecoder, ReadsBackWhatTheLinkSendsForEachKindOfSentence) {
  struct Case {
    int slot;
    const char* address;
    const char* transducerType;
    std::array<std::int16_t, 3> productBytes;
    std::int16_t commaCount;
    const char* expected;
  };
  const Case cases[] = {
      {1, "INBOD", "", {}, 1, "memory location 1, address field $INBOD (standard sentence), comma count 1"},
      {10, "IIMTW", "", {}, 2, "memory location 10, address field $IIMTW (standard sentence), comma count 2"},
      {3, "PXYZ", "", {}, 3, "memory location 3, address field $PXYZ (proprietary sentence), comma count 3"},
      {4, "IIXDR", "C", {}, 2,
       "memory location 4, address field $IIXDR (XDR sentence), transducer type C, comma count 2"},
      {5, "PHLV", "", {27, 4, 117}, 0,
       "memory location 5, address field $PHLV (product sentence), product code 5 (K-72 : Temperature Degrees "
       "Fahrenheit)"},
      {7, "PHLV", "", {1, 4, 118}, 0,
       "memory location 7, address field $PHLV (product sentence), product code 12 (BQ-72 : Fuel Consumption)"},
      {2, "INBOD", "", {}, 207, "memory location 2, address field $INBOD (standard sentence), comma count 207"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    SentenceDefinition definition;
    definition.slot = static_cast<std::int16_t>(c.slot);
    definition.slotCharacter = static_cast<std::int16_t>(c.slot + 47);
    // Gives 24 for slot 1 and 60 for slot 10, the terms mixed into the check bytes of the repeats.
    definition.slotTerm = static_cast<std::int16_t>((c.slot - 1) * 4 + 24);
    definition.address = c.address;
    definition.transducerType = c.transducerType;
    definition.productBytes = c.productBytes;
    definition.commaCount = c.commaCount;

    testing::FakeClock clock;
    // The recorder shares the clock that the sender waits on, so each recorded write carries the
    // moment it was made and the pauses can be judged from the writes.
    testing::RecordingUart uart(&clock);
    const SerialPort port = serialPortFor(1);
    ASSERT_FALSE(sendDownloadFrames(uart, clock, port, definition.slotCharacter, definition.slotTerm,
                                    buildPayload(definition)));
    FrameDecoder decoder;
    decoder.feed(0x00, 900.0);  // long before: belongs to no download, but times the first pause
    for (const testing::RegisterAccess& write : uart.writes()) {
      // Bytes for the line are written at the port's base address. Writes to other registers never
      // reach the line, so the decoder must not see them.
      if (write.address == port.baseAddress) decoder.feed(write.value, write.time);
    }
    decoder.finish();
    Found found = sort(decoder.take());
    ASSERT_EQ(found.verdicts.size(), 1u);
    const DownloadVerdict& verdict = found.verdicts[0];
    EXPECT_EQ(verdict.definition, c.expected);
    EXPECT_TRUE(verdict.pausesJudged);
    EXPECT_TRUE(verdict.good()) << describeVerdict(verdict);
  }
}

}  // namespace
}  // namespace kz417
