/*
 * Runs sendDefinitions against a fake clock and a recording UART, and checks the bytes, their
 * timing, the progress calls and the record entries together. A normal run sets up the port once,
 * then sends 10 frames of 10 bytes for each definition, waiting for the last byte to leave before
 * it goes on. The other tests break that run off, by a device fault after a chosen number of
 * writes or by a clock that throws at a chosen wait, and check what is reported for the download
 * cut short and for those not begun.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/run_ended.h"
#include "link/serial_port.h"
#include "plan/definition_sender.h"
#include "support/kept_record.h"
#include "sentence/definition_line.h"
#include "support/test_doubles.h"

namespace kz417 {
namespace {

using testing::FakeClock;
using testing::KeptRecord;
using testing::RecordingUart;

// Turns each progress call into a line of text in one list, so a test can compare the order of
// calls of different kinds.
class HeardProgress : public SendProgress {
 public:
  void frameSent(const SentenceDefinition& definition, int frameNumber) override {
    heard.push_back(definitionLine(definition) + " frame " + std::to_string(frameNumber));
  }
  void downloadSent(const SentenceDefinition& definition) override { heard.push_back(definitionLine(definition) + " sent"); }
  void downloadEnded(const SentenceDefinition& definition) override {
    heard.push_back(definitionLine(definition) + " ended");
  }
  // The count leaves out the next definition itself: with three definitions, ended before the
  // second, it is 1.
  void endedBefore(const SentenceDefinition& next, std::size_t later) override {
    heard.push_back("ended before " + definitionLine(next) + " and " + std::to_string(later) + " more");
  }
  std::vector<std::string> heard;
};

// The parsed value is taken without a check, so each line given here must be a valid definition.
std::vector<SentenceDefinition> definitions(std::initializer_list<const char*> lines) {
  std::vector<SentenceDefinition> result;
  for (const char* line : lines) result.push_back(*readDefinitionLine(line).value);
  return result;
}

// The clock comes before the UART because members are built in declaration order and the UART is
// given the clock's address.
struct Sending {
  FakeClock clock;
  RecordingUart uart{&clock};
  HeardProgress progress;
  KeptRecord record;
};

TEST(DefinitionSender, SetsUpComOneOnceThenSendsEachDownloadWholeAndWaitedFor) {
  Sending s;
  EXPECT_FALSE(sendDefinitions(s.uart, s.clock, 1, definitions({"3 INBOD 1", "6 PHLV 6"}), s.progress, &s.record));

  // Six set-up writes, at COM1, once.
  const auto writes = s.uart.writes();
  // Two downloads of 10 frames, 10 bytes each, make the 200.
  ASSERT_EQ(writes.size(), 6u + 200u);
  // The mask clears the low three bits, so any of the port's eight registers matches its base:
  // 0x3FB & 0xFFF8 is 0x3F8.
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(writes[i].address & 0xFFF8, 0x3F8) << i;
  // The set-up also writes to 0x3F8, the divisor's low byte, so 200 holds only with that write
  // left out.
  const std::vector<std::uint8_t> bytes = s.uart.sentBytes(0x3F8);
  ASSERT_EQ(bytes.size(), 200u);
  // The first frames of each download, from the frame table.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 10),
            (std::vector<std::uint8_t>{0x24, 0x32, 73, 78, 66, 79, 68, 1, 49, 0x7E}));
  // Byte 100 opens the second download. Its slot character is '0' + 6 - 1 = 0x35, and the check
  // byte 0x76 is the XOR of the seven payload bytes.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 100, bytes.begin() + 110),
            (std::vector<std::uint8_t>{0x24, 0x35, 'P', 'H', 'L', 'V', 1, 4, 113, 0x76}));

  // Each download waits for its last byte to leave (a line status read
  // after the tenth check byte) before the next begins or the run ends.
  const auto& accesses = s.uart.accesses;
  std::size_t frameBytes = 0;
  for (std::size_t i = 0; i < accesses.size(); ++i) {
    // Skipping the first six accesses keeps the set-up's divisor byte at 0x3F8 out of the count;
    // with it, each hundredth byte would be found one too early.
    if (!accesses[i].write || accesses[i].address != 0x3F8 || i < 6) continue;
    if (++frameBytes % 100 == 0) {
      // Stops the test before accesses[i + 1] would be read past the end, which happens if nothing
      // follows the last byte.
      ASSERT_LT(i + 1, accesses.size()) << frameBytes;
      EXPECT_FALSE(accesses[i + 1].write) << frameBytes;
      EXPECT_EQ(accesses[i + 1].address, 0x3FD) << frameBytes;
    }
  }
  EXPECT_EQ(frameBytes, 200u);

  EXPECT_EQ(s.record.entries,
            (std::vector<std::string>{"3 INBOD 1  COM1  sent, not confirmed", "6 PHLV 6  COM1  sent, not confirmed"}));
  // Ten frames and one "sent" for each download, so index 10 closes the first and index 21 the
  // second.
  ASSERT_EQ(s.progress.heard.size(), 22u);
  EXPECT_EQ(s.progress.heard[0], "3 INBOD 1 frame 1");
  EXPECT_EQ(s.progress.heard[9], "3 INBOD 1 frame 10");
  EXPECT_EQ(s.progress.heard[10], "3 INBOD 1 sent");
  EXPECT_EQ(s.progress.heard[21], "6 PHLV 6 sent");
}

// --port 2, or --com2 named alone: everything goes to COM2's registers.
TEST(DefinitionSender, PortTwoIsSetUpAndSentToAtCom2) {
  Sending s;
  EXPECT_FALSE(sendDefinitions(s.uart, s.clock, 2, definitions({"3 INBOD 1"}), s.progress, &s.record));
  const auto writes = s.uart.writes();
  ASSERT_EQ(writes.size(), 6u + 100u);
  for (const auto& write : writes) EXPECT_EQ(write.address & 0xFFF8, 0x2F8);
  EXPECT_EQ(s.uart.sentBytes(0x2F8).size(), 100u);
  EXPECT_EQ(s.record.entries, (std::vector<std::string>{"3 INBOD 1  COM2  sent, not confirmed"}));
}

TEST(DefinitionSender, TheLineIsQuietASecondBetweenDownloadsAndOnlyThere) {
  Sending s;
  // No record is passed here: the sender runs without one.
  ASSERT_FALSE(sendDefinitions(s.uart, s.clock, 1, definitions({"3 INBOD 1", "4 INBOD 2", "5 INBOD 3"}), s.progress));
  std::vector<double> times;
  for (const auto& access : s.uart.writes())
    if (access.address == 0x3F8) times.push_back(access.time);
  times.erase(times.begin());  // the divisor latch low byte of the set-up
  ASSERT_EQ(times.size(), 300u);
  // Before each "$": 0.1 s within a download, 1 s plus that between two.
  for (std::size_t i = 10; i < times.size(); i += 10) {
    // Measured from the write of a frame's last byte to the write of the next frame's "$", so the
    // time that last byte takes on the line counts as part of the pause.
    const double pause = times[i] - times[i - 1];
    // Multiples of 100 are the first bytes of the second and third downloads, at 100 and 200; the
    // other multiples of 10 start frames within a download.
    if (i % 100 == 0) {
      EXPECT_GE(pause, pauseBetweenDownloads + 0.1) << i;
    } else {
      EXPECT_GE(pause, 0.1) << i;
    }
    if (i % 100 != 0) {
      EXPECT_LT(pause, 0.2) << i;
    }
  }
  // Nothing after the last download: the run ends with it.
  EXPECT_LT(s.clock.time - times.back(), 0.001);
}

TEST(DefinitionSender, ADeviceThatCannotBeSetUpSendsNothing) {
  Sending s;
  // With no write let through, the set-up itself fails, so the failure is not counted as during a
  // download and its text is the bare fault text.
  s.uart.failAfterWrites(0, LinkFault{LinkFaultKind::DeviceMissing, "/dev/ttyUSB0", 1, 2, "No such file or directory"});
  const auto failure = sendDefinitions(s.uart, s.clock, 1, definitions({"3 INBOD 1"}), s.progress, &s.record);
  ASSERT_TRUE(failure);
  EXPECT_FALSE(failure->duringDownload);
  EXPECT_EQ(sendFailureText(*failure), linkFaultText(failure->fault));
  EXPECT_TRUE(s.record.entries.empty());
  EXPECT_TRUE(s.progress.heard.empty());
}

TEST(DefinitionSender, ADeviceThatFailsMidwayStopsTheSendingAndIsRecorded) {
  Sending s;
  // The set-up's six writes and 25 bytes of the first download go through.
  s.uart.failAfterWrites(6 + 25, LinkFault{LinkFaultKind::Unplugged, "/dev/ttyUSB0", 1, 5, "Input/output error"});
  const auto failure = sendDefinitions(s.uart, s.clock, 1, definitions({"3 INBOD 1", "4 INBOD 2"}), s.progress, &s.record);
  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure->duringDownload);
  // 25 bytes are two whole frames and half of the third, which is why frame 2 is the last one
  // heard below.
  EXPECT_EQ(s.uart.sentBytes(0x3F8).size(), 25u);
  const std::string text = sendFailureText(*failure);
  EXPECT_EQ(text.rfind("Download stopped: ", 0), 0u) << text;
  EXPECT_TRUE(text.ends_with("\nThe display did not get the whole sentence.")) << text;
  // One entry only: the second definition was never begun, so it leaves none.
  ASSERT_EQ(s.record.entries.size(), 1u);
  EXPECT_EQ(s.record.entries[0].rfind("3 INBOD 1  COM1  stopped: ", 0), 0u) << s.record.entries[0];
  // Being last also shows that downloadEnded is not called for a device fault; the caller learns
  // of it from the returned failure.
  EXPECT_EQ(s.progress.heard.back(), "3 INBOD 1 frame 2");
}

// A clock on which a terminating signal ends the run at the n-th wait.
class EndingClock : public FakeClock {
 public:
  explicit EndingClock(int waits) : waitsLeft_(waits) {}
  void waitUntil(double deadline) override {
    ++waitsMade;
    // The count drops before the test, so a start of 1 throws at the first wait, while a start of
    // 0 goes to -1 and never throws. 128 + 15 is the shell's exit status for a process ended by
    // SIGTERM.
    if (--waitsLeft_ == 0) throw RunEnded{128 + 15};
    FakeClock::waitUntil(deadline);
  }
  int waitsMade = 0;

 private:
  int waitsLeft_;
};

std::vector<std::string> framesOf(const std::string& line, int frames) {
  std::vector<std::string> heard;
  for (int frame = 1; frame <= frames; ++frame) heard.push_back(line + " frame " + std::to_string(frame));
  return heard;
}

std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// The waits one whole download makes, up to its last byte leaving.
int waitsOfOneDownload() {
  // Zero never triggers the throw, so this clock only counts.
  EndingClock clock(0);
  RecordingUart uart(&clock);
  HeardProgress progress;
  EXPECT_FALSE(sendDefinitions(uart, clock, 1, definitions({"3 INBOD 1"}), progress));
  return clock.waitsMade;
}

// In both cases RunEnded still leaves sendDefinitions, after the progress and the record have been
// told.
TEST(DefinitionSender, ASignalIsToldAsWhatItCutShortOrWhatItLeftUnsent) {
  // Measured rather than written as a number, so the second case still lands on the first wait
  // after the download if the waits per byte change. The 30 of the first case is fixed and must
  // stay within the third frame.
  const int download = waitsOfOneDownload();
  const struct {
    const char* when;
    int endingWait;
    std::vector<std::string> heard;
    std::vector<std::string> record;
  } cases[] = {
      {"within the third frame of the first download", 30, joined(framesOf("3 INBOD 1", 2), {"3 INBOD 1 ended"}),
       {"3 INBOD 1  COM1  stopped: the tool was ended during the download"}},
      // The quiet before the second: the first was sent whole, nothing is
      // stopped, and the rest are named as not sent.
      {"in the quiet before the second download", download + 1,
       joined(framesOf("3 INBOD 1", 10), {"3 INBOD 1 sent", "ended before 4 INBOD 2 and 1 more"}), {"3 INBOD 1  COM1  sent, not confirmed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    // A new clock for each case, since its count of waits left is used up by the run.
    EndingClock clock(c.endingWait);
    RecordingUart uart(&clock);
    HeardProgress progress;
    KeptRecord record;
    EXPECT_THROW(sendDefinitions(uart, clock, 1, definitions({"3 INBOD 1", "4 INBOD 2", "5 INBOD 3"}), progress, &record),
                 RunEnded);
    EXPECT_EQ(record.entries, c.record);
    EXPECT_EQ(progress.heard, c.heard);
  }
}

}  // namespace
}  // namespace kz417
