#include "link/frame_decoder.h"

#include <gtest/gtest.h>

#include "link/download_frame.h"
#include "link/serial_port.h"
#include "sentence/sentence_definition.h"
#include "support/test_doubles.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kz417 {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The slot 1 INBOD download (comma count 1) as it goes on the line.
const Bytes inbodFirst = {0x24, 0x30, 0x49, 0x4E, 0x42, 0x4F, 0x44, 0x01, 0x31, 0x7E};
const Bytes inbodRepeat = {0x24, 0x30, 0x49, 0x4E, 0x42, 0x4F, 0x44, 0x01, 0x31, 0x66};

std::vector<Bytes> inbodDownload() {
  std::vector<Bytes> frames{inbodFirst};
  for (int i = 2; i <= 10; ++i) frames.push_back(inbodRepeat);
  return frames;
}

// Feeds frames paced as the tool paces them: a pause before each frame, a
// pause after each byte but the last, and a byte's time on the line. The
// sender may cut one pause short, and the reader may wake late now and then:
// it then stamps everything that has arrived meanwhile with the moment it
// woke, as a receiving line does.
struct Line {
  FrameDecoder decoder;
  double time = 100.0;
  double framePause = 0.1;
  double bytePause = 0.01;
  static constexpr double byteTime = 10.0 / 4800;
  double wireTime = byteTime;  // none on a pseudo-terminal
  // The pause before byte cutByte (1 to 10) of the cutFrame-th frame sent
  // lasts cutTo instead.
  int cutFrame = 0;
  int cutByte = 0;
  double cutTo = 0;
  // The reader wakes this late after the byte with this number (from 0, in
  // the whole stream) arrives.
  std::map<int, double> lateReads;

  int framesSent = 0;
  int bytesSent = 0;
  std::optional<double> readerWakes;

  explicit Line(DecoderTiming timing = {}) : decoder(timing) {}

  void send(const Bytes& frame) {
    ++framesSent;
    for (std::size_t i = 0; i < frame.size(); ++i) {
      const double pause = i == 0 ? framePause : bytePause;
      const bool cut = framesSent == cutFrame && static_cast<int>(i) + 1 == cutByte;
      time += (cut ? cutTo : pause) + (i > 0 ? wireTime : 0);
      receive(frame[i], time);
    }
  }
  void send(const std::vector<Bytes>& frames) {
    for (const Bytes& frame : frames) send(frame);
  }
  void receive(std::uint8_t byte, double arrival) {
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

Found sort(const std::vector<DecoderEvent>& events) {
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

TEST(FrameDecoder, AWholeDownloadIsGood) {
  Line line;
  line.send(inbodDownload());
  std::vector<DecoderEvent> events = line.decoder.take();
  EXPECT_TRUE(sort(events).verdicts.empty()) << "the download stays open until the line falls quiet";
  line.silence(0.6);
  for (DecoderEvent& event : line.decoder.take()) events.push_back(event);
  Found found = sort(events);
  ASSERT_EQ(found.order, std::string(10, 'F') + "V");
  for (int i = 0; i < 10; ++i) {
    const DecodedFrame& frame = found.frames[i];
    EXPECT_EQ(frame.position, i + 1);
    EXPECT_EQ(frame.slot, 1);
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
  ASSERT_TRUE(found.frames[1].pauseBefore);
  EXPECT_NEAR(*found.frames[1].pauseBefore, 0.1, 1e-9);
}

TEST(FrameDecoder, SlotTenUsesItsOwnRepeatCheckByte) {
  Bytes first = inbodFirst, repeat = inbodFirst;
  first[1] = repeat[1] = 0x39;
  repeat[9] = 0x42;
  Line line;
  line.send(first);
  for (int i = 2; i <= 10; ++i) line.send(repeat);
  line.decoder.finish();
  Found found = sort(line.decoder.take());
  ASSERT_EQ(found.verdicts.size(), 1u);
  EXPECT_TRUE(found.verdicts[0].good());
  EXPECT_EQ(found.verdicts[0].slot, 10);
  EXPECT_EQ(found.verdicts[0].definition.substr(0, 19), "memory location 10,");

  // Slot 1's repeat check byte is wrong in slot 10.
  Line wrong;
  wrong.send(first);
  for (int i = 2; i <= 10; ++i) wrong.send(Bytes{0x24, 0x39, 0x49, 0x4E, 0x42, 0x4F, 0x44, 0x01, 0x31, 0x66});
  wrong.decoder.finish();
  Found bad = sort(wrong.decoder.take());
  ASSERT_EQ(bad.verdicts.size(), 1u);
  EXPECT_FALSE(bad.verdicts[0].consistent);
  EXPECT_EQ(bad.damage.size(), 9u);
  EXPECT_EQ(bad.damage[0].text, "download 1 frame 2: check byte 66, 42 expected");
}

Bytes frameOf(int slot, const FramePayload& payload, bool first) {
  Bytes frame{0x24, static_cast<std::uint8_t>('0' + slot - 1)};
  std::uint8_t check = 0;
  for (std::uint8_t byte : payload) {
    frame.push_back(byte);
    check ^= byte;
  }
  frame.push_back(first ? check : static_cast<std::uint8_t>(check ^ ((slot - 1) * 4 + 24)));
  return frame;
}

TEST(FrameDecoder, DefinitionsInTheOperatorsTerms) {
  struct Case {
    int slot;
    FramePayload payload;
    const char* expected;
  };
  const Case cases[] = {
      {2, {73, 73, 77, 84, 87, 2, 50}, "memory location 2, address field $IIMTW (standard sentence), comma count 2"},
      {3, {80, 88, 89, 90, 3, 3, 51}, "memory location 3, address field $PXYZ (proprietary sentence), comma count 3"},
      {4, {73, 73, 88, 68, 82, 67, 50},
       "memory location 4, address field $IIXDR (XDR sentence), transducer type C, comma count 2"},
      {5, {'P', 'H', 'L', 'V', 27, 4, 117},
       "memory location 5, address field $PHLV (product sentence), product code 5 (K-72 : Temperature Degrees "
       "Fahrenheit)"},
      {10, {'P', 'H', 'L', 'V', 1, 4, 118},
       "memory location 10, address field $PHLV (product sentence), product code 12 (BQ-72 : Fuel Consumption)"},
      {1, {'P', 'H', 'L', 'V', 27, 4, 99},
       "memory location 1, address field $PHLV (product sentence), bytes 5 to 7 (27, 4, 99) match no product code"},
      {1, {73, 78, 66, 79, 68, 44, 92}, "memory location 1, address field $INBOD (standard sentence), comma count 44"},
      {1, {73, 78, 66, 79, 68, 1, 50},
       "memory location 1, address field $INBOD (standard sentence), comma count 1; bytes 6 and 7 (1, 50) do not "
       "agree on it"},
      {1, {'A', '-', 0x01, 'B', 'C', 1, 49},
       "memory location 1, address field $A-\\x01BC (standard sentence), comma count 1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describeDefinition(c.slot, c.payload), c.expected);
    Line line;
    line.send(frameOf(c.slot, c.payload, true));
    for (int i = 2; i <= 10; ++i) line.send(frameOf(c.slot, c.payload, false));
    line.decoder.finish();
    Found found = sort(line.decoder.take());
    ASSERT_EQ(found.verdicts.size(), 1u);
    EXPECT_EQ(found.verdicts[0].definition, c.expected);
    EXPECT_TRUE(found.verdicts[0].good()) << c.expected;
  }
}

TEST(FrameDecoder, StartAndCheckBytesInsideAFrameAreData) {
  // Address "$0ABC" puts "$0" inside the payload; its check byte is 0x24.
  FramePayload payload{'$', '0', 'A', 'B', 'C', 0x10, 0x40};
  std::uint8_t check = 0;
  for (std::uint8_t byte : payload) check ^= byte;
  payload[6] ^= check ^ 0x24;
  Bytes first = frameOf(1, payload, true);
  ASSERT_EQ(first.back(), 0x24);
  Line line;
  line.send(first);
  for (int i = 2; i <= 10; ++i) line.send(frameOf(1, payload, false));
  line.decoder.finish();
  Found found = sort(line.decoder.take());
  EXPECT_EQ(found.order, std::string(10, 'F') + "V");
  EXPECT_TRUE(found.verdicts[0].good());
}

// Damage of each kind: the decoder names it, keeps the frames after it and
// finds the download not consistent.
TEST(FrameDecoder, DamageIsNamedAndTheFramesAfterItSurvive) {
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
  for (bool paced : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (paced ? ", paced" : ", all bytes at once"));
      std::vector<Bytes> frames = inbodDownload();
      c.damage(frames[c.frame - 1]);
      Line line;
      if (!paced) line.framePause = line.bytePause = 0;
      line.send(frames);
      line.decoder.finish();
      Found found = sort(line.decoder.take());
      ASSERT_EQ(found.verdicts.size(), 1u);
      EXPECT_EQ(static_cast<int>(found.frames.size()), c.framesDecoded);
      ASSERT_EQ(found.damage.size(), 1u);
      EXPECT_EQ(found.damage[0].text, c.text);
      const DownloadVerdict& verdict = found.verdicts[0];
      EXPECT_EQ(verdict.framesSeen, 10);
      EXPECT_FALSE(verdict.consistent);
      EXPECT_FALSE(verdict.good());
      EXPECT_EQ(verdict.damage, std::vector<std::string>{c.text});
      EXPECT_EQ(verdict.definition, "memory location 1, address field $INBOD (standard sentence), comma count 1");
      int right = 0;
      for (const DecodedFrame& frame : found.frames) right += frame.checkRight;
      EXPECT_EQ(right, 9);
      EXPECT_EQ(found.frames.back().position, c.frame == 10 ? 9 : 10);
    }
  }
}

TEST(FrameDecoder, StrayBytesAndAFalseStartAreSkipped) {
  Line line;
  for (std::uint8_t byte : {0x00, 0xFF, 0x24, 0x41}) line.decoder.feed(byte, line.time += 0.01);
  line.send(inbodDownload());
  line.decoder.feed(0x24, line.time += 0.01);  // a lone "$" after the download
  line.decoder.finish();
  Found found = sort(line.decoder.take());
  EXPECT_EQ(found.order, "D" + std::string(10, 'F') + "DV");
  EXPECT_EQ(found.damage[0].text, "4 stray bytes outside any frame");
  EXPECT_EQ(found.damage[1].text, "1 stray byte outside any frame");
  EXPECT_EQ(found.verdicts[0].framesSeen, 10);
  EXPECT_TRUE(found.verdicts[0].consistent);
  EXPECT_FALSE(found.verdicts[0].good());
}

TEST(FrameDecoder, FramesCutShortBeforeADownloadCountAsItsFirstOnes) {
  for (int cut : {2, 12}) {
    Line line;
    for (int i = 0; i < cut; ++i) line.send(Bytes{0x24, 0x30, 0x49, 0x4E, 0x42});
    line.send(inbodRepeat);
    line.decoder.finish();
    Found found = sort(line.decoder.take());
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
  line.decoder.finish();
  Found found = sort(line.decoder.take());
  ASSERT_EQ(found.verdicts.size(), 1u);
  EXPECT_EQ(found.damage.at(0).text, "download 1: its first frame (check byte 7E) was not seen");
  EXPECT_EQ(found.frames.front().position, 2);
  EXPECT_TRUE(found.frames.front().checkRight);
  EXPECT_EQ(found.frames.back().position, 10);
  EXPECT_FALSE(found.verdicts[0].consistent);
}

TEST(FrameDecoder, DownloadsAreTellApartBySilenceSentenceAndFirstFrame) {
  FramePayload iimtw{73, 73, 77, 84, 87, 2, 50};
  std::vector<Bytes> other{frameOf(2, iimtw, true)};
  for (int i = 2; i <= 10; ++i) other.push_back(frameOf(2, iimtw, false));

  Line line;
  line.send(inbodDownload());
  line.silence(3.0);  // the operator answers the questions again
  line.send(inbodDownload());
  line.send(other);  // right behind it, without a silence
  line.send(inbodDownload().front());
  line.send(inbodDownload().front());  // a first frame always opens a download
  line.decoder.finish();
  Found found = sort(line.decoder.take());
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
  EXPECT_NEAR(*found.frames[10].pauseBefore, 3.1, 1e-9);
}

TEST(FrameDecoder, ASilenceShorterThanTheGapKeepsTheDownloadOpen) {
  Line line;
  std::vector<Bytes> frames = inbodDownload();
  line.send(std::vector<Bytes>(frames.begin(), frames.begin() + 5));
  line.silence(0.39);  // and the pause before the next frame
  line.send(std::vector<Bytes>(frames.begin() + 5, frames.end()));
  line.silence(0.49);
  EXPECT_TRUE(sort(line.decoder.take()).verdicts.empty());
  line.silence(0.01);
  Found found = sort(line.decoder.take());
  ASSERT_EQ(found.verdicts.size(), 1u);
  EXPECT_EQ(found.verdicts[0].framesSeen, 10);
  EXPECT_TRUE(found.verdicts[0].good());
}

TEST(FrameDecoder, PausesShorterThanStatedAreFound) {
  struct Case {
    double framePause;
    double bytePause;
    bool kept;
  };
  // Arrival times jitter, so a pause up to 3 ms short still counts as kept.
  // On a pseudo-terminal, where a byte takes no time on the line: there,
  // bytes late by their time on a real line would count as ahead.
  const Case cases[] = {
      {0.1, 0.0075, true},
      {0.098, 0.01, true},
      {0.09, 0.01, false},
      {0.1, 0.0065, false},
      {0.3, 0.2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.framePause) + " " + std::to_string(c.bytePause));
    Line line;
    line.wireTime = 0;
    line.framePause = c.framePause;
    line.bytePause = c.bytePause;
    line.send(inbodDownload());
    line.decoder.finish();
    Found found = sort(line.decoder.take());
    ASSERT_EQ(found.verdicts.size(), 1u);
    EXPECT_EQ(found.verdicts[0].pausesKept(), c.kept);
    EXPECT_TRUE(found.verdicts[0].consistent);
  }
}

// A reader that wakes late stamps what came meanwhile all at once: the gaps
// between those bytes look like nothing, yet every pause was kept.
TEST(FrameDecoder, LateReadsInBunchesAreJudgedGood) {
  struct Case {
    const char* what;
    std::map<int, double> lateReads;
  };
  const Case cases[] = {
      {"held up 40 ms three times", {{23, 0.04}, {50, 0.04}, {86, 0.04}}},
      {"a whole frame in one read, its pause before included", {{39, 0.2}}},
      {"the last check byte late", {{99, 0.3}}},
      {"late every few bytes", {{5, 0.015}, {15, 0.03}, {31, 0.012}, {44, 0.05}, {61, 0.02}, {77, 0.09}}},
      // Nothing before a download's first read shows how late it came.
      {"the first two bytes in one read, as a USB adapter's latency timer holds them", {{0, 0.016}}},
      {"the first byte alone read late", {{0, 0.009}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Line line;
    line.lateReads = c.lateReads;
    line.send(inbodDownload());
    line.decoder.finish();
    Found found = sort(line.decoder.take());
    ASSERT_EQ(found.verdicts.size(), 1u);
    EXPECT_TRUE(found.verdicts[0].shortPauses.empty()) << describeVerdict(found.verdicts[0]);
    EXPECT_TRUE(found.verdicts[0].good()) << describeVerdict(found.verdicts[0]);
  }
}

// One pause really cut short is caught wherever it lies, with the frame
// and the byte after it named, late reads or not.
TEST(FrameDecoder, APauseCutShortIsCaughtWithItsFrameAndByte) {
  struct Case {
    const char* what;
    int frame;
    int byte;
    double stated;
    double cutTo;
    std::map<int, double> lateReads;
    const char* told;
  };
  const Case cases[] = {
      {"10 ms cut to 4 ms", 4, 6, 0.01, 0.004, {},
       "  pauses: SHORT before frame 4 byte 6: a pause of 0.010 s was at most 0.004 s\n"},
      {"the same among late reads", 4, 6, 0.01, 0.004, {{23, 0.04}, {50, 0.04}, {86, 0.04}},
       "  pauses: SHORT before frame 4 byte 6: a pause of 0.010 s was at most 0.004 s\n"},
      {"a bunch read just before it", 4, 6, 0.01, 0.004, {{33, 0.012}},
       "  pauses: SHORT before frame 4 byte 6: a pause of 0.010 s was at most 0.004 s\n"},
      {"the pause before a frame", 7, 1, 0.1, 0.05, {},
       "  pauses: SHORT before frame 7 byte 1: a pause of 0.100 s was at most 0.050 s\n"},
      {"left out", 2, 3, 0.01, 0.0, {{5, 0.03}},
       "  pauses: SHORT before frame 2 byte 3: a pause of 0.010 s was at most 0.000 s\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Line line;
    line.wireTime = 0;  // a pseudo-terminal: the gap is the pause alone
    line.cutFrame = c.frame;
    line.cutByte = c.byte;
    line.cutTo = c.cutTo;
    line.lateReads = c.lateReads;
    line.send(inbodDownload());
    line.decoder.finish();
    Found found = sort(line.decoder.take());
    ASSERT_EQ(found.verdicts.size(), 1u);
    const DownloadVerdict& verdict = found.verdicts[0];
    ASSERT_EQ(verdict.shortPauses.size(), 1u) << describeVerdict(verdict);
    EXPECT_EQ(verdict.shortPauses[0].frame, c.frame);
    EXPECT_EQ(verdict.shortPauses[0].byte, c.byte);
    EXPECT_DOUBLE_EQ(verdict.shortPauses[0].stated, c.stated);
    EXPECT_NEAR(verdict.shortPauses[0].atMost, c.cutTo, 1e-9);
    EXPECT_TRUE(verdict.consistent);
    EXPECT_FALSE(verdict.good());
    const std::string text = describeVerdict(verdict);
    EXPECT_NE(text.find(c.told), std::string::npos) << text;
    EXPECT_NE(text.find("  verdict: NOT GOOD\n"), std::string::npos) << text;
  }
}

// Bytes read back from a file come as fast as they are read: the frames,
// their check bytes and the definition are judged, the pauses are not.
TEST(FrameDecoder, ARecordingIsJudgedButNotItsPauses) {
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
            "Download 1: memory location 1, address field $INBOD (standard sentence), comma count 1\n"
            "  frames: 10 of 10, consistent\n"
            "  pauses: not judged: a recording carries no arrival times\n"
            "  damage: none\n"
            "  verdict: good\n");
  EXPECT_EQ(describeFrame(found.frames[1]),
            "5.000 s  download 1 frame 2: 24 30 49 4E 42 4F 44 01 31 66  slot 1, check byte right");
}

TEST(FrameDecoder, VerdictText) {
  Line line;
  line.send(inbodDownload());
  line.decoder.finish();
  Found found = sort(line.decoder.take());
  ASSERT_EQ(found.verdicts.size(), 1u);
  EXPECT_EQ(describeVerdict(found.verdicts[0]),
            "Download 1: memory location 1, address field $INBOD (standard sentence), comma count 1\n"
            "  frames: 10 of 10, consistent\n"
            "  pauses: 0.1 s and 0.01 s kept\n"
            "  damage: none\n"
            "  verdict: good\n");
  EXPECT_EQ(describeFrame(found.frames[1]),
            "100.309 s  download 1 frame 2: 24 30 49 4E 42 4F 44 01 31 66  slot 1, check byte right, after 0.100 s");

  // Every pause left out: the first three are told, the rest counted. The
  // pause after the download's first read is not judged: how late that read
  // came, nothing before it shows.
  Line hurried;
  hurried.framePause = hurried.bytePause = 0;
  hurried.send(inbodDownload());
  hurried.decoder.finish();
  const std::string text = describeVerdict(sort(hurried.decoder.take()).verdicts.at(0));
  EXPECT_NE(text.find("  pauses: SHORT before frame 1 byte 3: a pause of 0.010 s was at most 0.002 s\n"
                      "  pauses: SHORT before frame 1 byte 4: a pause of 0.010 s was at most 0.002 s\n"
                      "  pauses: SHORT before frame 1 byte 5: a pause of 0.010 s was at most 0.002 s\n"
                      "  pauses: 95 more SHORT\n"),
            std::string::npos)
      << text;
}

// Whatever arrives, the decoder keeps its own rules: no more than ten
// frames to a download, places 1 to 10, every frame's bytes as they came.
TEST(FrameDecoder, AnyByteStreamKeepsTheRules) {
  std::uint32_t seed = 12345;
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
      time += (next() % 4 == 0) ? 0.1 : (next() % 50 == 0 ? 0.6 : 0.01);
      decoder.feed(byte, time);
      if (next() % 16 == 0) decoder.quiet(time + 0.3);
    }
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
    definition.slotTerm = static_cast<std::int16_t>((c.slot - 1) * 4 + 24);
    definition.address = c.address;
    definition.transducerType = c.transducerType;
    definition.productBytes = c.productBytes;
    definition.commaCount = c.commaCount;

    testing::FakeClock clock;
    testing::RecordingUart uart(&clock);
    const SerialPort port = serialPortFor(1);
    ASSERT_FALSE(sendDownloadFrames(uart, clock, port, definition.slotCharacter, definition.slotTerm,
                                    buildPayload(definition)));
    FrameDecoder decoder;
    decoder.feed(0x00, 900.0);  // long before: belongs to no download, but times the first pause
    for (const testing::RegisterAccess& write : uart.writes()) {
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
