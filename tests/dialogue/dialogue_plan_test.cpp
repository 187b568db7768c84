// Whole runs with a plan (the answers pre-typed, one definition a pass) and
// a record (each download's outcome told before the next question).
#include <gtest/gtest.h>

#include "dialogue/dialogue_run.h"
#include "sentence/definition_line.h"
#include "support/kept_record.h"

namespace kz417::testing {
namespace {

using Q = Question;
using Bytes = std::vector<std::uint8_t>;

std::vector<SentenceDefinition> planOf(std::initializer_list<const char*> lines) {
  std::vector<SentenceDefinition> plan;
  for (const char* line : lines) plan.push_back(*readDefinitionLine(line).value);
  return plan;
}

// Bytes 2 to 9 of the first frame of download d: slot character and payload.
Bytes slotAndPayload(const DialogueRun& run, std::size_t download) {
  const Bytes bytes = run.device.frameBytes();
  if (bytes.size() < download * 100 + 10) return {};
  const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(download * 100);
  return Bytes(start + 1, start + 9);
}

const char* const slotPrompt = " Enter the memory location number for the new sentence (1 - 10): ";
const char* const addressPrompt = " Enter the address field: $";
const char* const commaPrompt = " Commas to count in: ";
const char* const portPrompt = " Enter the COM port number to use (1 or 2) and press <ENTER>   : ";
const char* const anotherPrompt = " Would you like to download another sentence (Y/N): ";

// Enter alone accepts what stands pre-typed.
const Script acceptAndStore = {{Q::Ready, "y"}, {Q::Good, "y"}};

TEST(DialoguePlan, EnterAtEachQuestionStoresThePlanThenTheQuestionsStartEmpty) {
  DialogueRun run(toPortQuestion() +
                  // 3 INBOD 1; the port typed on the first pass only
                  Script{{Q::Port, "1"}, {Q::Slot, ""}, {Q::Address, ""}, {Q::CommaCount, ""}} + acceptAndStore +
                  Script{{Q::Another, ""}, {Q::Instructions, ""}} +
                  // 5 IIXDR C 2
                  Script{{Q::Port, ""}, {Q::Slot, ""}, {Q::Address, ""}, {Q::TransducerType, ""}, {Q::CommaCount, ""}} +
                  acceptAndStore + Script{{Q::Another, ""}, {Q::Instructions, ""}} +
                  // 6 PHLV 6, the last: "N" stands offered, typed over here
                  Script{{Q::Port, ""}, {Q::Slot, ""}, {Q::Address, ""}, {Q::ProductCode, ""}} + acceptAndStore +
                  Script{{Q::Another, "\by"}, {Q::Instructions, ""}} +
                  // Used up: typed as ever, but for the port of the pass before.
                  standardPass("", "4", "iimtw", "2") + acceptAndStore + Script{{Q::Another, ""}});
  run.planAndRecord.plan = planOf({"3 INBOD 1", "5 IIXDR C 2", "6 PHLV 6"});
  ASSERT_EQ(run.run(), 0);
  EXPECT_EQ(run.questionsAsked(), run.questionsScripted());
  ASSERT_EQ(run.completeDownloads(), 4);
  EXPECT_EQ(slotAndPayload(run, 0), (Bytes{'2', 73, 78, 66, 79, 68, 1, 49}));
  EXPECT_EQ(slotAndPayload(run, 1), (Bytes{'4', 73, 73, 88, 68, 82, 67, 50}));
  EXPECT_EQ(slotAndPayload(run, 2), (Bytes{'5', 'P', 'H', 'L', 'V', 1, 4, 113}));
  EXPECT_EQ(slotAndPayload(run, 3), (Bytes{'3', 73, 73, 77, 84, 87, 2, 50}));

  // Each answer stood behind its prompt as if typed, the cursor behind it.
  const struct {
    Q question;
    std::size_t asking;
    int row;
    std::string text;
  } pretyped[] = {
      {Q::Slot, 0, 5, std::string(slotPrompt) + "3"},
      {Q::Address, 0, 12, std::string(addressPrompt) + "INBOD"},
      {Q::CommaCount, 0, 8, std::string(commaPrompt) + "1"},
      {Q::TransducerType, 0, 14, " Enter the Transducer type (e.g. Temperature='C'): $IIXDR,C"},
      {Q::ProductCode, 0, 20, " Enter in the Product Code: 6"},
      {Q::Slot, 3, 5, slotPrompt},
      {Q::Address, 3, 12, addressPrompt},
      {Q::CommaCount, 2, 8, commaPrompt},
      {Q::Port, 0, 4, portPrompt},
      {Q::Port, 1, 4, std::string(portPrompt) + "1"},
      {Q::Port, 3, 4, std::string(portPrompt) + "1"},
      {Q::Another, 0, 22, std::string(anotherPrompt) + "Y"},
      {Q::Another, 1, 22, std::string(anotherPrompt) + "Y"},
      {Q::Another, 2, 22, std::string(anotherPrompt) + "N"},
      {Q::Another, 3, 22, std::string(anotherPrompt) + "N"},
  };
  for (const auto& p : pretyped) {
    SCOPED_TRACE(p.text);
    const ScreenConsole& screen = run.promptOf(p.question, p.asking);
    EXPECT_EQ(fullRow(screen, p.row).substr(0, p.text.size()), p.text);
    EXPECT_EQ(fullRow(screen, p.row).substr(p.text.size()), std::string(80 - p.text.size(), ' '));
    EXPECT_EQ(screen.cursorRow(), p.row);
    EXPECT_EQ(screen.cursorColumn(), static_cast<int>(p.text.size()) + 1);
  }
}

TEST(DialoguePlan, APretypedAnswerCanBeEditedFirst) {
  // Backspace over the pre-typed 3 and 1, then 7 and 12 typed.
  DialogueRun run(toPortQuestion() + standardPass("1", "\b7", "", "\b12") + acceptAndStore + Script{{Q::Another, ""}});
  run.planAndRecord.plan = planOf({"3 INBOD 1"});
  ASSERT_EQ(run.run(), 0);
  EXPECT_EQ(run.questionsAsked(), run.questionsScripted());
  ASSERT_EQ(run.completeDownloads(), 1);
  EXPECT_EQ(slotAndPayload(run, 0), (Bytes{'6', 73, 78, 66, 79, 68, 12, 60}));
}

TEST(DialoguePlan, AnEditThatChangesTheKindGetsOnlyTheAnswersThatKindAsks) {
  // The address edited from INBOD to PHLV: the product code starts empty.
  DialogueRun run(toPortQuestion() + Script{{Q::Port, "1"}, {Q::Slot, ""}, {Q::Address, "\b\b\b\b\bphlv"}, {Q::ProductCode, "2"}} +
                  acceptAndStore + Script{{Q::Another, ""}});
  run.planAndRecord.plan = planOf({"3 INBOD 1"});
  ASSERT_EQ(run.run(), 0);
  EXPECT_EQ(run.questionsAsked(), run.questionsScripted());
  EXPECT_EQ(rowText(run.promptOf(Q::ProductCode), 20), " Enter in the Product Code:");
  EXPECT_EQ(slotAndPayload(run, 0), (Bytes{'2', 'P', 'H', 'L', 'V', 45, 2, 114}));
}

TEST(DialoguePlan, OnlyAYesToAnotherSentenceMovesOn) {
  // "N" at Ready, then not good and a retry: the same definition each time.
  DialogueRun run(toPortQuestion() +
                  Script{{Q::Port, "1"}, {Q::Slot, ""}, {Q::Address, ""}, {Q::CommaCount, ""}, {Q::Ready, "n"}} +
                  Script{{Q::Port, ""}, {Q::Slot, ""}, {Q::Address, ""}, {Q::CommaCount, ""}, {Q::Ready, "y"}} +
                  Script{{Q::Good, "n"}, {Q::TryAgain, "y"}, {Q::Instructions, ""}} +
                  Script{{Q::Port, ""}, {Q::Slot, ""}, {Q::Address, ""}, {Q::CommaCount, ""}} + acceptAndStore +
                  Script{{Q::Another, ""}, {Q::Instructions, ""}} +
                  Script{{Q::Port, ""}, {Q::Slot, ""}, {Q::Address, ""}, {Q::CommaCount, ""}} + acceptAndStore +
                  Script{{Q::Another, ""}});
  run.planAndRecord.plan = planOf({"3 INBOD 1", "4 IIMTW 2"});
  ASSERT_EQ(run.run(), 0);
  EXPECT_EQ(run.questionsAsked(), run.questionsScripted());
  ASSERT_EQ(run.completeDownloads(), 3);
  EXPECT_EQ(slotAndPayload(run, 0), slotAndPayload(run, 1));
  EXPECT_EQ(slotAndPayload(run, 1), (Bytes{'2', 73, 78, 66, 79, 68, 1, 49}));
  EXPECT_EQ(slotAndPayload(run, 2), (Bytes{'3', 73, 73, 77, 84, 87, 2, 50}));
}

TEST(DialoguePlan, ThePortOfThePassBeforeIsOfferedAndAFailedOneIsNot) {
  // COM2 on the first pass, taken with Enter on the second; when the device
  // cannot be set up, the question comes back empty.
  DialogueRun run(toPortQuestion() + Script{{Q::Port, "2"}, {Q::Slot, ""}, {Q::Address, ""}, {Q::CommaCount, ""}} +
                  acceptAndStore + Script{{Q::Another, ""}, {Q::Instructions, ""}} +
                  Script{{Q::Port, ""}, {Q::Port, "2"}, {Q::Slot, ""}, {Q::Address, ""}, {Q::CommaCount, ""}} +
                  acceptAndStore + Script{{Q::Another, ""}});
  run.planAndRecord.plan = planOf({"3 INBOD 1", "4 IIMTW 2"});
  run.device.failFromWrite = 6 + 100;  // the second pass's set-up
  ASSERT_EQ(run.run(), 0);
  EXPECT_EQ(run.questionsAsked(), run.questionsScripted());
  EXPECT_EQ(run.device.recorder.sentBytes(0x2F8).size(), 200u);
  EXPECT_EQ(rowText(run.promptOf(Q::Port, 1), 4), std::string(portPrompt) + "2");
  EXPECT_EQ(rowText(run.promptOf(Q::Port, 2), 4), std::string(portPrompt).substr(0, 64));
}

TEST(DialogueRecord, EachOutcomeIsToldBeforeTheNextQuestion) {
  DialogueRun run(toPortQuestion() +
                  // good
                  standardPass("1", "3", "inbod", "1") + Script{{Q::Ready, "y"}, {Q::Good, "y"}, {Q::Another, "y"}} +
                  Script{{Q::Instructions, ""}} +
                  // not good, then stopped by the device, then left unconfirmed
                  standardPass("2", "4", "iimtw", "2") + Script{{Q::Ready, "y"}, {Q::Good, "n"}, {Q::TryAgain, "y"}} +
                  Script{{Q::Instructions, ""}} + standardPass("2", "4", "iimtw", "2") +
                  Script{{Q::Ready, "y"}, {Q::TryAgain, "y"}, {Q::Instructions, ""}} +
                  standardPass("2", "4", "iimtw", "2") + Script{{Q::Ready, "y"}, {Q::Good, "quit"}});
  KeptRecord record;
  record.progress = [&run] { return run.keys.prompts.size(); };
  run.planAndRecord.record = &record;
  // The third download fails at its 45th byte: 6 set-up writes a pass.
  run.device.failFromWrite = 3 * 6 + 200 + 45;
  ASSERT_EQ(run.run(), 0);
  EXPECT_EQ(run.questionsAsked(), run.questionsScripted());
  ASSERT_EQ(record.entries.size(), 4u);
  EXPECT_EQ(record.entries[0], "3 INBOD 1  COM1  good");
  EXPECT_EQ(record.entries[1], "4 IIMTW 2  COM2  not good");
  EXPECT_EQ(record.entries[2].rfind("4 IIMTW 2  COM2  stopped: ", 0), 0u) << record.entries[2];
  EXPECT_NE(record.entries[2].find("Input/output error"), std::string::npos) << record.entries[2];
  EXPECT_EQ(record.entries[3], "4 IIMTW 2  COM2  sent, not confirmed");

  // Told once the question before is answered, before the next is asked.
  std::vector<std::size_t> answeredAt;
  const auto asked = run.questionsAsked();
  for (std::size_t i = 0; i < asked.size(); ++i)
    if (asked[i] == Q::Good || (asked[i] == Q::Ready && i + 1 < asked.size() && asked[i + 1] == Q::TryAgain))
      answeredAt.push_back(i + 1);
  EXPECT_EQ(record.reachedAt, answeredAt);
}

TEST(DialogueRecord, ADownloadASignalCutsShortIsRecordedAsStopped) {
  DialogueRun run(toPortQuestion() + standardPass() + Script{{Q::Ready, "y"}});
  KeptRecord record;
  run.planAndRecord.record = &record;
  run.clock.endAtWait = 25;  // in the third frame
  EXPECT_EQ(run.run(), 128 + 15);
  EXPECT_EQ(record.entries,
            (std::vector<std::string>{"3 INBOD 1  COM1  stopped: the tool was ended during the download"}));
}

// No key is read while the frames go out: Ctrl-C typed then waits, the
// download finishes whole, and the run ends at the 'Good' question.
TEST(DialogueRecord, CtrlCDuringADownloadLetsItFinishThenBreaks) {
  DialogueRun run(toPortQuestion() + standardPass() + Script{{Q::Ready, "y"}});
  run.t.keyboard.press(characterKey(3));
  run.t.keyboard.markTypedLater();
  run.t.keyboard.type("x");  // pressed once the break message shows
  KeptRecord record;
  run.planAndRecord.record = &record;
  ASSERT_EQ(run.run(), 0);
  EXPECT_EQ(run.completeDownloads(), 1);
  EXPECT_EQ(run.device.frameBytes().size(), 100u);
  EXPECT_EQ(rowText(run.t.screen, 22), " Did the display on the KZ-417 show 'Good' (Y/N): *Break*");
  EXPECT_EQ(rowText(run.t.screen, 23), "Hit any key to return to system");
  EXPECT_EQ(record.entries, (std::vector<std::string>{"3 INBOD 1  COM1  sent, not confirmed"}));
}

TEST(DialogueRecord, AnAnswerThatEndsTheRunAtTheGoodQuestionIsRecordedUnconfirmed) {
  DialogueRun run(toPortQuestion() + standardPass() + Script{{Q::Ready, "y"}, {Q::Good, "x"}});
  KeptRecord record;
  run.planAndRecord.record = &record;
  ASSERT_EQ(run.run(), 0);
  EXPECT_EQ(record.entries, (std::vector<std::string>{"3 INBOD 1  COM1  sent, not confirmed"}));
}

}  // namespace
}  // namespace kz417::testing
