// What reaches the serial device in whole runs, and how the dialogue meets a
// device that fails.
#include <gtest/gtest.h>

#include "dialogue/dialogue_run.h"

namespace kz417::testing {
namespace {

using Q = Question;
using Bytes = std::vector<std::uint8_t>;

// The closing answers of a run: send it, it was good, no other sentence. Appended to a pass, they
// let the dialogue end with exit value 0.
const Script sentAndDone = {{Q::Ready, "y"}, {Q::Good, "y"}, {Q::Another, "n"}};

// Frame f (from 0) of download d (from 0) as it reached the device.
Bytes frame(const DialogueRun& run, std::size_t download, std::size_t f) {
  // The set-up writes are not among these bytes, so the first frame starts at offset 0.
  const Bytes bytes = run.device.frameBytes();
  // A download is ten frames of ten bytes, so frame 2 of download 1 starts at 120. The sum holds
  // only if the downloads before it went out whole; one that was cut short shifts those that
  // follow.
  const std::size_t start = download * 100 + f * 10;
  // A frame that did not arrive in full gives an empty vector, so a comparison fails instead of
  // reading past the end.
  if (start + 10 > bytes.size()) return {};
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(start),
               bytes.begin() + static_cast<std::ptrdiff_t>(start + 10));
}

// Bytes 3 to 9 of a frame: the payload.
Bytes payloadOf(const Bytes& frameBytes) {
  // An empty result from frame() passes through here as an empty payload, which matches no
  // expected one.
  if (frameBytes.size() != 10) return {};
  return Bytes(frameBytes.begin() + 2, frameBytes.begin() + 9);
}

// The second byte is the slot as a digit counted from 0, so slot 1 sends 0x30, the character 0.
// The first frame ends in 0x7E and the nine after it in 0x66; the other nine bytes are the same in
// each.
TEST(DialogueDownload, SlotOneInbodFramesAsTheyGoOnTheLine) {
  DialogueRun run(toPortQuestion() + standardPass("1", "1", "inbod", "1") + sentAndDone);
  ASSERT_EQ(run.run(), 0);
  ASSERT_EQ(run.device.frameBytes().size(), 100u);
  EXPECT_EQ(frame(run, 0, 0), (Bytes{0x24, 0x30, 0x49, 0x4E, 0x42, 0x4F, 0x44, 0x01, 0x31, 0x7E}));
  for (std::size_t f = 1; f < 10; ++f)
    EXPECT_EQ(frame(run, 0, f), (Bytes{0x24, 0x30, 0x49, 0x4E, 0x42, 0x4F, 0x44, 0x01, 0x31, 0x66})) << f;
}

TEST(DialogueDownload, WorkedPayloadExamplesReachTheDevice) {
  // Addresses and transducer types are typed in small letters and sent as capitals. The last
  // payload byte of the sentences with a comma count is that count plus 48: 1 gives 49, and 207
  // gives 255, the most a byte can hold. In the iixdr row the transducer type C, 67, stands in
  // sixth place where the inbod rows have the count.
  const struct {
    Script pass;
    Bytes payload;
  } cases[] = {
      {standardPass("1", "3", "inbod", "1"), {73, 78, 66, 79, 68, 1, 49}},
      {standardPass("1", "3", "iimtw", "2"), {73, 73, 77, 84, 87, 2, 50}},
      {standardPass("2", "3", "pxyz", "3"), {80, 88, 89, 90, 3, 3, 51}},
      {{{Q::Port, "1"}, {Q::Slot, "3"}, {Q::Address, "iixdr"}, {Q::TransducerType, "c"}, {Q::CommaCount, "2"}},
       {73, 73, 88, 68, 82, 67, 50}},
      {{{Q::Port, "1"}, {Q::Slot, "3"}, {Q::Address, "phlv"}, {Q::ProductCode, "5"}}, {'P', 'H', 'L', 'V', 27, 4, 117}},
      // The largest comma count: 207 and 255.
      {standardPass("1", "3", "inbod", "207"), {73, 78, 66, 79, 68, 207, 255}},
  };
  for (const auto& c : cases) {
    DialogueRun run(toPortQuestion() + c.pass + sentAndDone);
    ASSERT_EQ(run.run(), 0);
    // Must stop the test on failure: without the full bytes frame() returns an empty vector, and
    // the index [1] below would read past it.
    ASSERT_EQ(run.completeDownloads(), 1);
    for (std::size_t f = 0; f < 10; ++f) {
      EXPECT_EQ(frame(run, 0, f)[1], 0x32) << "slot 3 is the digit 2";
      EXPECT_EQ(payloadOf(frame(run, 0, f)), c.payload) << f;
    }
  }
}

// The dialogue keeps running between the two downloads, so what the first pass entered could carry
// over. The sixth payload byte of the second must be the comma count 1 again and not the 67 of the
// type C.
TEST(DialogueDownload, SecondPassAfterAnXdrSentenceLeavesTheTransducerTypeOut) {
  DialogueRun run(toPortQuestion() + xdrPass("4") +
                  Script{{Q::Ready, "y"},
                         {Q::Good, "y"},
                         {Q::Another, "y"},
                         {Q::Instructions, ""}} +
                  standardPass("1", "5", "inbod", "1") + sentAndDone);
  ASSERT_EQ(run.run(), 0);
  ASSERT_EQ(run.completeDownloads(), 2);
  EXPECT_EQ(payloadOf(frame(run, 0, 0)), (Bytes{73, 73, 88, 68, 82, 67, 50}));
  // Slot 5 is sent as 0x34, the digit 4, and a new download starts again with the frame that ends
  // in 0x7E.
  EXPECT_EQ(frame(run, 1, 0), (Bytes{0x24, 0x34, 73, 78, 66, 79, 68, 1, 49, 0x7E}));
}

// Three downloads in one run, product, standard, product, so that a leftover would show in either
// direction.
TEST(DialogueDownload, ProductBytesDoNotLeakIntoALaterStandardSentence) {
  DialogueRun run(toPortQuestion() +
                  Script{{Q::Port, "1"},
                         {Q::Slot, "1"},
                         {Q::Address, "phlv"},
                         {Q::ProductCode, "12"},
                         {Q::Ready, "y"},
                         {Q::Good, "n"},
                         {Q::TryAgain, "y"},
                         {Q::Instructions, ""}} +
                  standardPass("1", "1", "inbod", "1") +
                  Script{{Q::Ready, "y"}, {Q::Good, "y"}, {Q::Another, "y"}, {Q::Instructions, ""}} +
                  Script{{Q::Port, "1"}, {Q::Slot, "1"}, {Q::Address, "phlv"}, {Q::ProductCode, "1"}} + sentAndDone);
  ASSERT_EQ(run.run(), 0);
  // Answering n to the question whether the download was good does not take back what was sent, so
  // the first one counts too, and the indexes 0 to 2 below find their frames.
  ASSERT_EQ(run.completeDownloads(), 3);
  EXPECT_EQ(payloadOf(frame(run, 0, 0)), (Bytes{'P', 'H', 'L', 'V', 1, 4, 118}));
  EXPECT_EQ(payloadOf(frame(run, 1, 0)), (Bytes{73, 78, 66, 79, 68, 1, 49}));
  // And the comma count of the standard sentence stays out of the product sentence.
  EXPECT_EQ(payloadOf(frame(run, 2, 0)), (Bytes{'P', 'H', 'L', 'V', 49, 2, 114}));
}

TEST(DialogueDownload, RejectedSentenceSendsNothingAndTheCorrectedOneIsSent) {
  DialogueRun run(toPortQuestion() + standardPass("1", "3", "iimtw", "2") + Script{{Q::Ready, "n"}} +
                  standardPass("2", "3", "inbod", "1") + sentAndDone);
  ASSERT_EQ(run.run(), 0);
  // The recorder tells the ports apart by base address: 0x3F8 is COM1, chosen first, and 0x2F8 is
  // COM2, chosen in the corrected pass. Answering n to the ready question must leave the first
  // without a single byte.
  EXPECT_TRUE(run.device.recorder.sentBytes(0x3F8).empty());
  ASSERT_EQ(run.device.recorder.sentBytes(0x2F8).size(), 100u);
  EXPECT_EQ(payloadOf(frame(run, 0, 0)), (Bytes{73, 78, 66, 79, 68, 1, 49}));
}

TEST(DialogueLinkFaults, SetUpFaultAsksForThePortAgainWithTheReason) {
  DialogueRun run(toPortQuestion() +
                  Script{{Q::Port, "1"}, {Q::Port, "2"}, {Q::Slot, "3"}, {Q::Address, "inbod"}, {Q::CommaCount, "1"}} +
                  sentAndDone);
  // One set-up fails and the next succeeds, so answer 1 leads back to the port question and answer
  // 2 goes through: two tried, one done.
  run.device.failingSetUps = 1;
  ASSERT_EQ(run.run(), 0);
  EXPECT_EQ(run.questionsAsked(), run.questionsScripted());
  EXPECT_EQ(run.device.setUpsTried(), 2);
  EXPECT_EQ(run.device.setUpsDone(), 1);
  // The port question tells why, somewhere under its prompt.
  const ScreenConsole& again = run.promptOf(Q::Port, 1);
  // One match in any row from 5 to 21 is enough, so the notice may be worded or wrapped
  // differently as long as the system's error text stays on one row.
  bool told = false;
  for (int row = 5; row <= 21; ++row)
    told = told || rowText(again, row).find("No such file or directory") != std::string::npos;
  EXPECT_TRUE(told);
  EXPECT_EQ(run.device.recorder.sentBytes(0x2F8).size(), 100u);
}

// Why the first port could not be used stands on rows 6 on; once the other
// port is taken, no later screen shows any of it.
TEST(DialogueLinkFaults, ThePortNoticeGoesWithThePortQuestion) {
  DialogueRun run(toPortQuestion() +
                  Script{{Q::Port, "1"}, {Q::Port, "2"}, {Q::Slot, "3"}, {Q::Address, "inbod"}, {Q::CommaCount, "1"}} +
                  sentAndDone);
  run.device.failingSetUps = 1;
  ASSERT_EQ(run.run(), 0);
  ASSERT_EQ(run.questionsAsked(), run.questionsScripted());
  // Shows that there was a notice to clear and that it reached row 7. Without it the empty rows
  // expected below would prove nothing.
  ASSERT_NE(rowText(run.promptOf(Q::Port, 1), 7), "") << "the notice takes more than one row";

  const ScreenConsole& slot = run.promptOf(Q::Slot);
  for (int row = 6; row <= 23; ++row) EXPECT_EQ(rowText(slot, row), "") << row;
  // The address question writes its own help over rows 7 to 10, where the notice had stood.
  // Comparing whole rows shows up any remainder behind the new text.
  const ScreenConsole& address = run.promptOf(Q::Address);
  EXPECT_EQ(rowText(address, 6), "");
  EXPECT_EQ(rowText(address, 7), " Enter in the address field of the NMEA sentence.");
  EXPECT_EQ(rowText(address, 8), " E.g. If you wanted to store the sentence $INBOD, you would enter INBOD.");
  EXPECT_EQ(rowText(address, 9), " For a Halvorn Proprietary Sentence enter PHLV.");
  EXPECT_EQ(rowText(address, 10), " NOTE: Case is not important, maximum length allowed is 5 characters.");
  EXPECT_EQ(rowText(address, 11), "");
}

const std::string tryAgainPrompt = " Do you want to try again (Y/N):";

TEST(DialogueLinkFaults, DownloadStoppedByTheDeviceLeadsToTryAgainNotGood) {
  // Six set-up writes, then the device fails in the middle of frame 5.
  DialogueRun run(toPortQuestion() + standardPass() +
                  Script{{Q::Ready, "y"}, {Q::TryAgain, "x"}, {Q::TryAgain, "y"}, {Q::Instructions, ""}} +
                  standardPass() + sentAndDone);
  // Each byte is one write, so 45 bytes get through after the set-up: four whole frames and half
  // of the fifth.
  run.device.failFromWrite = 6 + 45;
  ASSERT_EQ(run.run(), 0);
  EXPECT_EQ(run.questionsAsked(), run.questionsScripted());
  // The 45 bytes of the broken download plus the 100 of the repeated one. frame() is of no use
  // here, because the second download starts at 45 and not at 100.
  EXPECT_EQ(run.device.frameBytes().size(), 45u + 100u);
  // The answer x is neither y nor n, so the question comes a second time. The reason for the fault
  // must stand there as before, on the same rows.
  for (std::size_t n = 0; n < 2; ++n) {
    const ScreenConsole& screen = run.promptOf(Q::TryAgain, n);
    SCOPED_TRACE(n);
    EXPECT_EQ(rowText(screen, 4), " If KZ-417 beeping continuously, disconnect power to the KZ-417 and try the");
    EXPECT_EQ(rowText(screen, 5), " download process again.");
    // Why, in small letters where it goes on from "Download stopped:", read
    // before the question, which stands under it.
    EXPECT_EQ(rowText(screen, 6), "");
    EXPECT_EQ(rowText(screen, 7), " Download stopped: the serial device /dev/ttyUSB0 stopped taking data");
    EXPECT_EQ(rowText(screen, 8), " (Input/output error): it was unplugged or went away. Plug it in again.");
    EXPECT_EQ(rowText(screen, 9), " The display did not get the whole sentence.");
    EXPECT_EQ(rowText(screen, 10), "");
    EXPECT_EQ(rowText(screen, 11), tryAgainPrompt);
    EXPECT_EQ(screen.cursorRow(), 11);
    // The prompt has 32 characters, so column 34 leaves one blank between it and the answer.
    EXPECT_EQ(screen.cursorColumn(), 34);
    // The layout rules hold: bars in place, rows 2 and 22 to 24 free.
    EXPECT_EQ(fullRow(screen, 1), titleBar());
    EXPECT_EQ(fullRow(screen, 25), statusBar());
    for (int row = 12; row <= 24; ++row) EXPECT_EQ(rowText(screen, row), "") << row;
    EXPECT_EQ(rowText(screen, 2), "");
  }
}

TEST(DialogueLinkFaults, LongFaultMessageKeepsToItsRows) {
  DialogueRun run(toPortQuestion() + standardPass() + Script{{Q::Ready, "y"}, {Q::TryAgain, "n"}});
  // The first write after the set-up fails, so no byte of a frame reaches the device.
  run.device.failFromWrite = 6;
  // Rows 7 to 16 have room for 800 characters, so a name with 900 is certain to overflow them.
  run.device.failure.device = "/dev/serial/by-id/" + std::string(900, 'x');
  ASSERT_EQ(run.run(), 0);
  const ScreenConsole& screen = run.promptOf(Q::TryAgain);
  EXPECT_EQ(fullRow(screen, 1), titleBar());
  EXPECT_EQ(fullRow(screen, 25), statusBar());
  for (int row : {2, 22, 23, 24}) EXPECT_EQ(rowText(screen, row), "") << row;
  // The long reason is cut short at row 16, not the sentence after it, and
  // the question still has its row, under them.
  EXPECT_EQ(rowText(screen, 7).substr(0, 18), " Download stopped:");
  // With fewer than three characters in the row, size() - 3 wraps round and substr throws, which
  // fails the test as well.
  EXPECT_EQ(rowText(screen, 16).substr(rowText(screen, 16).size() - 3), "...");
  EXPECT_EQ(rowText(screen, 17), " The display did not get the whole sentence.");
  // The question moves with the length of the message: one blank row below it, here 19 after 17,
  // where the short message above had 11 after 9.
  EXPECT_EQ(rowText(screen, 19), tryAgainPrompt);
  EXPECT_EQ(screen.cursorRow(), 19);
  EXPECT_EQ(run.device.frameBytes().size(), 0u);
}

// A bad download reaches the same question as a device fault, but here the device took the bytes,
// so the rows where a fault would go on with its reason must be empty.
TEST(DialogueLinkFaults, GoodAnswerNAfterASentDownloadShowsNoFault) {
  DialogueRun run(toPortQuestion() + standardPass() + Script{{Q::Ready, "y"}, {Q::Good, "n"}, {Q::TryAgain, "n"}});
  ASSERT_EQ(run.run(), 0);
  for (int row = 8; row <= 23; ++row) EXPECT_EQ(rowText(run.promptOf(Q::TryAgain), row), "") << row;
}

}  // namespace
}  // namespace kz417::testing
