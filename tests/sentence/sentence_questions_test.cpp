/*
 * Drives the sentence questions with scripted answers and checks both what they draw and what they
 * store. Each test builds an Asking, which queues its answers on the test keyboard before the
 * question runs, calls one question function or the whole sequence, then reads the results. The
 * recorder sits between keyboard and console and keeps the screen as it was before each answer, so
 * a test can look back at a prompt that has since been overwritten. Refusals are tested by
 * queueing a bad answer and then a good one: the second prompt shows how the question was drawn
 * again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/run_ended.h"
#include "sentence/sentence_definition.h"
#include "sentence/sentence_questions.h"
#include "support/prompt_recorder.h"
#include "support/test_doubles.h"

namespace kz417 {
namespace {

using testing::PromptRecorder;
using testing::rowText;
using testing::TestConsole;

// One question asked on a fresh screen with scripted answers.
struct Asking {
  // The answers must be queued before the question is called, as it reads them while it runs. The
  // address is preset for questions asked on their own that follow the address question, such as
  // the transducer type prompt, which shows it.
  explicit Asking(std::vector<std::string> answers, std::string address = "") {
    for (const auto& answer : answers) t.keyboard.enter(answer);
    definition.address = std::move(address);
  }
  // The screen as it stood when answer n (from 0) began to be typed.
  const ScreenConsole& prompt(std::size_t n) const { return keys.prompts.at(n); }
  // Blank cells at the end of a row do not count, so a blanked row compares equal to "".
  std::string row(std::size_t n, int row) const { return rowText(prompt(n), row); }
  // A question that wrongly took the answer meant to be refused would leave the next one in the
  // queue, and this would be false.
  bool allAnswersTaken() const { return t.keyboard.keysLeft() == 0; }

  // The order of these members matters: keys is built from t, and console from both, and C++
  // initialises members in the order they are declared.
  TestConsole t;
  PromptRecorder keys{t.screen, t.keyboard};
  OperatorConsole console{t.screen, t.display, keys};
  SentenceDefinition definition;
};

// Both columns are inclusive and count from 1. The background must be black in the same cells.
void expectColour(const ScreenConsole& screen, int row, int firstColumn, int lastColumn, int foreground) {
  for (int column = firstColumn; column <= lastColumn; ++column) {
    EXPECT_EQ(screen.cell(row, column).foreground, foreground) << "row " << row << " column " << column;
    EXPECT_EQ(screen.cell(row, column).background, colourBlack) << "row " << row << " column " << column;
  }
}

const char* const slotPrompt = " Enter the memory location number for the new sentence (1 - 10):";

TEST(SlotQuestion, AcceptedAnswersAndTheirDerivedValues) {
  // The answer is rounded first, a half going to the even neighbour: 1.5 becomes 2, but 10.5
  // becomes 10 and so is still in range. The other two values follow from the rounded slot:
  // slotCharacter is slot + 47 and slotTerm is 4 * slot + 20, so slot 10 gives 57 and 60.
  const struct {
    const char* answer;
    int slot, slotCharacter, slotTerm;
  } cases[] = {
      {"1", 1, 48, 24},   {"10", 10, 57, 60}, {"2", 2, 49, 28},     {"0.6", 1, 48, 24},
      {"1.4", 1, 48, 24}, {"1.5", 2, 49, 28}, {"10.5", 10, 57, 60}, {"3", 3, 50, 32},
  };
  for (const auto& c : cases) {
    Asking asking({c.answer});
    askSlot(asking.console, asking.definition);
    EXPECT_TRUE(asking.allAnswersTaken()) << c.answer;
    EXPECT_EQ(asking.definition.slot, c.slot) << c.answer;
    EXPECT_EQ(asking.definition.slotCharacter, c.slotCharacter) << c.answer;
    EXPECT_EQ(asking.definition.slotTerm, c.slotTerm) << c.answer;
  }
}

TEST(SlotQuestion, RefusedAnswersAskAgainOnABlankedRow) {
  // The limits apply to the rounded number: 0.5 goes to 0 and 10.6 to 11, both outside 1 to 10.
  // Text, an empty answer and numbers far too large for an int are asked again like the rest.
  for (const char* refused : {"0.5", "10.6", "11", "0", "-1", "", "word", "99999", "1E300"}) {
    Asking asking({refused, "7"});
    askSlot(asking.console, asking.definition);
    EXPECT_TRUE(asking.allAnswersTaken()) << refused;
    EXPECT_EQ(asking.definition.slot, 7) << refused;
    // Rows 5 and 6 blanked: the refused answer is gone from behind the prompt.
    EXPECT_EQ(asking.row(1, 5), slotPrompt) << refused;
    EXPECT_EQ(asking.row(1, 6), "") << refused;
    EXPECT_EQ(asking.prompt(1).cursorRow(), 5);
    // The prompt fills columns 1 to 64 and one blank follows, so typing starts in column 66.
    EXPECT_EQ(asking.prompt(1).cursorColumn(), 66);
  }
}

const std::vector<std::string> addressExplanation = {
    " Enter in the address field of the NMEA sentence.",
    " E.g. If you wanted to store the sentence $INBOD, you would enter INBOD.",
    " For a Halvorn Proprietary Sentence enter PHLV.",
    " NOTE: Case is not important, maximum length allowed is 5 characters.",
};

TEST(AddressQuestion, ExplanationWithHighlightsAndThePromptBehindTheDollar) {
  Asking asking({"inbod"});
  askAddress(asking.console, asking.definition);
  const ScreenConsole& screen = asking.prompt(0);
  for (int row = 7; row <= 10; ++row) EXPECT_EQ(asking.row(0, row), addressExplanation[row - 7]);
  EXPECT_EQ(asking.row(0, 11), "");
  EXPECT_EQ(asking.row(0, 12), " Enter the address field: $");
  EXPECT_EQ(screen.cursorRow(), 12);
  // Here no blank follows the prompt: its 27 characters end in the dollar, and the answer is typed
  // directly behind it.
  EXPECT_EQ(screen.cursorColumn(), 28);
  // "INBOD" in columns 67 to 71 and "PHLV" in 43 to 46 are highlighted; the full stops are not.
  expectColour(screen, 8, 1, 66, colourGrey);
  expectColour(screen, 8, 67, 71, colourWhite);
  expectColour(screen, 8, 72, 72, colourGrey);
  expectColour(screen, 9, 1, 42, colourGrey);
  expectColour(screen, 9, 43, 46, colourWhite);
  expectColour(screen, 9, 47, 47, colourGrey);
  EXPECT_EQ(asking.definition.address, "INBOD");
}

TEST(AddressQuestion, AcceptedAnswersAreStoredInUpperCase) {
  // Four characters are enough only after a P, in either case: "p123" passes. Blanks inside an
  // answer count towards the length, so "a b c" has five.
  const struct {
    const char* answer;
    const char* address;
  } cases[] = {{"iimtw", "IIMTW"}, {"phlv", "PHLV"},   {"PXYZ", "PXYZ"},  {"p123", "P123"},
               {"AB-12", "AB-12"}, {"a b c", "A B C"}, {"iixdr", "IIXDR"}};
  for (const auto& c : cases) {
    Asking asking({c.answer});
    askAddress(asking.console, asking.definition);
    EXPECT_TRUE(asking.allAnswersTaken()) << c.answer;
    EXPECT_EQ(asking.definition.address, c.address);
  }
}

TEST(AddressQuestion, WrongLengthsAskAgainUnderTheExplanation) {
  // One wrong length of each sort: four without a P, five with one, too short, too long and empty.
  for (const char* refused : {"IIMT", "PXYZA", "phl", "INBODX", ""}) {
    Asking asking({refused, "inbod"});
    askAddress(asking.console, asking.definition);
    EXPECT_TRUE(asking.allAnswersTaken()) << refused;
    EXPECT_EQ(asking.definition.address, "INBOD") << refused;
    // The explanation has to survive the refusal, while the refused answer must be gone from
    // behind the dollar.
    for (int row = 7; row <= 10; ++row) EXPECT_EQ(asking.row(1, row), addressExplanation[row - 7]) << refused;
    EXPECT_EQ(asking.row(1, 12), " Enter the address field: $") << refused;
    EXPECT_EQ(asking.row(1, 13), "") << refused;
  }
}

TEST(TransducerTypeQuestion, PromptEndsInTheAddressAndAComma) {
  Asking asking({"c"}, "IIXDR");
  askTransducerType(asking.console, asking.definition);
  const ScreenConsole& screen = asking.prompt(0);
  EXPECT_EQ(asking.row(0, 14), " Enter the Transducer type (e.g. Temperature='C'): $IIXDR,");
  EXPECT_EQ(screen.cursorRow(), 14);
  EXPECT_EQ(screen.cursorColumn(), 59);
  expectColour(screen, 14, 1, 45, colourGrey);
  expectColour(screen, 14, 46, 48, colourWhite);  // 'C' with its quote marks
  expectColour(screen, 14, 49, 58, colourGrey);
  EXPECT_EQ(asking.definition.transducerType, "C");
}

TEST(TransducerTypeQuestion, RefusedAnswersAreWrittenOverNotBlanked) {
  for (const char* refused : {"", "ab", "CC"}) {
    Asking asking({refused, "x"}, "YXXDR");
    askTransducerType(asking.console, asking.definition);
    EXPECT_TRUE(asking.allAnswersTaken()) << refused;
    EXPECT_EQ(asking.definition.transducerType, "X") << refused;
    // The old answer still stands behind the prompt written again.
    EXPECT_EQ(asking.row(1, 14), std::string(" Enter the Transducer type (e.g. Temperature='C'): $YXXDR,") + refused);
  }
}

// The first entry is screen row 4 and the last is row 22. Rows are compared character by
// character, spacing and spelling included, so a change to the text the question draws has to be
// made here too.
const std::vector<std::string> productCodeScreen = {
    "            ##  PRODUCT CODE  ##",
    "",
    "  1. MG-72 : Elapsed time hours",
    "  2. MG-72 : Elapsed time minutes and seconds",
    "  3. MG-72 : Engine hours and minutes",
    "  4. MG-72 : Engine RPM",
    "  5.  K-72 : Temperature Degrees Fahrenheit",
    "  6. LS-72 : Windlass Batery Voltage",
    "  7. LS-72 : Rode Out",
    "  8. DN-72 : Time 24 Hours",
    "  9. VE-72 : Pressure P.S.I",
    " 10. BQ-72 : Fuel Remaining",
    " 11. BQ-72 : Fuel Used",
    " 12. BQ-72 : Fuel Consumption",
    "",
    "",
    " Enter in the Product Code:",
    "",
    "",
};

void expectProductCodeScreen(const Asking& asking, std::size_t prompt) {
  // The blank rows are checked as well, and row 20 must end at the colon, so a refused answer left
  // on the screen fails here.
  for (int row = 4; row <= 22; ++row)
    EXPECT_EQ(asking.row(prompt, row), productCodeScreen[row - 4]) << "prompt " << prompt << " row " << row;
  const ScreenConsole& screen = asking.prompt(prompt);
  EXPECT_EQ(screen.cursorRow(), 20);
  EXPECT_EQ(screen.cursorColumn(), 29);
  expectColour(screen, 4, 1, 32, colourWhite);
  expectColour(screen, 6, 1, 31, colourGrey);
}

TEST(ProductCodeQuestion, EachCodeSelectsItsRow) {
  // What is stored is the three bytes of the chosen row, not the code typed. They become the end
  // of the payload: code 5 gives 27, 4, 117 here and again in the PHLV case of
  // EachKindGetsItsOwnQuestions.
  const struct {
    const char* answer;
    std::array<std::int16_t, 3> bytes;
  } cases[] = {
      {"1", {49, 2, 114}}, {"2", {45, 2, 114}}, {"3", {27, 2, 114}}, {"4", {41, 4, 114}},
      {"5", {27, 4, 117}}, {"6", {1, 4, 113}},  {"7", {19, 4, 113}}, {"8", {35, 6, 115}},
      {"9", {27, 4, 116}}, {"10", {9, 4, 118}}, {"11", {5, 4, 118}}, {"12", {1, 4, 118}},
  };
  for (const auto& c : cases) {
    Asking asking({c.answer}, "PHLV");
    askProductCode(asking.console, asking.definition);
    EXPECT_TRUE(asking.allAnswersTaken()) << c.answer;
    EXPECT_EQ(asking.definition.productBytes, c.bytes) << c.answer;
  }
}

TEST(ProductCodeQuestion, RefusedAnswersDrawTheWholeScreenAgain) {
  // The code is matched as text, without rounding or conversion: "01", "2.0" and "+3" are refused
  // although their values are valid codes.
  for (const char* refused : {"0", "13", "0.99", "12.5", "01", "2.0", "+3", "5.5", " 5x", "", "abc"}) {
    Asking asking({refused, "12"}, "PHLV");
    askProductCode(asking.console, asking.definition);
    EXPECT_TRUE(asking.allAnswersTaken()) << refused;
    EXPECT_EQ(asking.definition.productBytes, (std::array<std::int16_t, 3>{1, 4, 118})) << refused;
    expectProductCodeScreen(asking, 0);
    expectProductCodeScreen(asking, 1);
  }
}

const std::vector<std::string> commaCountScreen = {
    " Enter the total number of commas to count in until the desired data field",
    " has been reached.  e.g. for $INBOD,x.x,T,x.x,M,c--c,c--c*hh<CR><LF>",
    " Bearing degrees true = 1, Bearing degrees magnetic = 3",
    "",
    " Commas to count in:",
};

void expectCommaCountScreen(const Asking& asking, std::size_t prompt) {
  for (int row = 4; row <= 8; ++row)
    EXPECT_EQ(asking.row(prompt, row), commaCountScreen[row - 4]) << "prompt " << prompt << " row " << row;
  // Everything below the prompt must be blank, which matters when earlier questions have already
  // written on those rows.
  for (int row = 9; row <= 22; ++row) EXPECT_EQ(asking.row(prompt, row), "") << "prompt " << prompt << " row " << row;
  EXPECT_EQ(asking.prompt(prompt).cursorRow(), 8);
  EXPECT_EQ(asking.prompt(prompt).cursorColumn(), 22);
}

TEST(CommaCountQuestion, AcceptedCountsGoToTheNearestInteger) {
  // Halves go to the even neighbour here too: 1.5 and 2.5 both give 2.
  const struct {
    const char* answer;
    int count;
  } cases[] = {{"1", 1}, {"1.4", 1}, {"1.5", 2}, {"2.5", 2}, {"207", 207}, {"207.4", 207}};
  for (const auto& c : cases) {
    Asking asking({c.answer}, "INBOD");
    askCommaCount(asking.console, asking.definition);
    EXPECT_TRUE(asking.allAnswersTaken()) << c.answer;
    EXPECT_EQ(asking.definition.commaCount, c.count) << c.answer;
  }
}

// The lower limit is applied before rounding, unlike the slot question's: 0.9 is refused although
// its nearest integer is 1, whereas slot 0.6 is taken as 1.
TEST(CommaCountQuestion, RefusedCountsDrawTheWholeScreenAgain) {
  // Above 207, n + 48 no longer fits the 8 bits the display receives;
  // 207.5 rounds to 208.
  for (const char* refused : {"0", "0.9", "-5", "", "abc", "207.5", "208", "300", "32719", "32720", "1E10"}) {
    Asking asking({refused, "3"}, "INBOD");
    askCommaCount(asking.console, asking.definition);
    EXPECT_TRUE(asking.allAnswersTaken()) << refused;
    EXPECT_EQ(asking.definition.commaCount, 3) << refused;
    expectCommaCountScreen(asking, 0);
    expectCommaCountScreen(asking, 1);
  }
}

TEST(SentenceDefinitionQuestions, EachKindGetsItsOwnQuestions) {
  // Each payload is seven bytes long, and prompts equals the number of answers because none is
  // refused. After a five-letter address the last byte is the comma count + 48, so a count of 2
  // ends in 50; the four-letter PXYZ ends the same way, 3 giving 51.
  const struct {
    std::vector<std::string> answers;
    int prompts;
    Payload payload;
  } cases[] = {
      {{"1", "inbod", "1"}, 3, {73, 78, 66, 79, 68, 1, 49}},
      {{"2", "iixdr", "c", "2"}, 4, {73, 73, 88, 68, 82, 67, 50}},
      {{"3", "phlv", "5"}, 3, {'P', 'H', 'L', 'V', 27, 4, 117}},
      // A 4-character address never gets the transducer type question.
      {{"4", "pxyz", "3"}, 3, {80, 88, 89, 90, 3, 3, 51}},
  };
  for (const auto& c : cases) {
    Asking asking(c.answers);
    askSentenceDefinition(asking.console, asking.definition);
    EXPECT_TRUE(asking.allAnswersTaken()) << c.answers[1];
    EXPECT_EQ(asking.keys.prompts.size(), static_cast<std::size_t>(c.prompts)) << c.answers[1];
    EXPECT_EQ(buildPayload(asking.definition), c.payload) << c.answers[1];
  }
}

TEST(SentenceDefinitionQuestions, EarlierRowsStayUntilTheFieldScreen) {
  Asking asking({"2", "iixdr", "c", "2"});
  askSentenceDefinition(asking.console, asking.definition);
  // At the transducer type question the slot question and the explanation still show.
  EXPECT_EQ(asking.row(2, 5), std::string(slotPrompt) + " 2");
  EXPECT_EQ(asking.row(2, 7), addressExplanation[0]);
  // The screen keeps the answer as typed, in lower case; the transducer prompt below it shows the
  // stored address, in upper case.
  EXPECT_EQ(asking.row(2, 12), " Enter the address field: $iixdr");
  EXPECT_EQ(asking.row(2, 14), " Enter the Transducer type (e.g. Temperature='C'): $IIXDR,");
  // Prompt 3 is the comma count. Its screen must have cleared the slot, address and transducer
  // rows checked above.
  expectCommaCountScreen(asking, 3);
}

TEST(SentenceDefinitionQuestions, QuitEndsInsideTheQuestion) {
  Asking asking({"3", "quit"});
  // The exception leaves before an address is stored, but the slot already answered stays. A
  // caller that catches RunEnded is left with a partly filled definition.
  EXPECT_THROW(askSentenceDefinition(asking.console, asking.definition), RunEnded);
  EXPECT_EQ(asking.definition.slot, 3);
  EXPECT_EQ(asking.definition.address, "");
}

}  // namespace
}  // namespace kz417
