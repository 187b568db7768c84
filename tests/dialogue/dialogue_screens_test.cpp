// The screens of a typical run, row by row, and what the questions on row 22
// leave standing above them.
#include <gtest/gtest.h>

#include "dialogue/dialogue_run.h"

namespace kz417::testing {
namespace {

using Q = Question;

// The answers are spelled out instead of left to the defaults because the expected screens show
// them, such as the 1 behind "Commas to count in:".
const Script typicalRun = toPortQuestion() + standardPass("1", "3", "inbod", "1") +
                          Script{{Q::Ready, "y"}, {Q::Good, "y"}, {Q::Another, "n"}};

// Rows 1 to 25 of a screen, trailing blanks dropped; rows not named are blank.
std::vector<std::string> screenWith(std::initializer_list<std::pair<int, std::string>> rows) {
  // Starts from 25 empty rows, so a text left standing on a row that a test doesn't name makes the
  // comparison fail.
  std::vector<std::string> screen(screenRows, "");
  screen[0] = titleBar();
  screen[24] = statusBar();
  // Rows count from 1 and the vector from 0. They may be given in any order, but must lie between
  // 1 and 25, as nothing checks them here.
  for (const auto& [row, text] : rows) screen[static_cast<std::size_t>(row - 1)] = text;
  return screen;
}

// The column is the one where the next key would appear, one past the prompt and its trailing
// blank. Row texts have lost that blank, so this check is what covers it.
void expectCursor(const ScreenConsole& screen, int row, int column) {
  EXPECT_EQ(screen.cursorRow(), row);
  EXPECT_EQ(screen.cursorColumn(), column);
}

// GoogleTest builds a new fixture for each test, so each one has its own complete run and can't
// disturb another.
class TypicalRun : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no screen is looked up after a run
  // that went wrong.
  void SetUp() override { ASSERT_EQ(run.run(), 0); }
  DialogueRun run{typicalRun};
};

TEST_F(TypicalRun, IntroductionScreen) {
  EXPECT_EQ(screenRowTexts(run.promptOf(Q::Introduction)),
            screenWith({
                {7, " users manual and in this program.  Information regarding the NMEA sentence"},
                {6, " A connection diagram between the computer and KZ417 is provided in the KZ417"},
                {8, " formats can be found on the Internet."},
                {10, " Press <ENTER> to continue:"},
            }));
  // The prompt takes 28 columns with its leading and trailing blanks, which puts the cursor on 29.
  expectCursor(run.promptOf(Q::Introduction), 10, 29);
}

TEST_F(TypicalRun, InstructionsScreenWithRdYHighlighted) {
  const ScreenConsole& screen = run.promptOf(Q::Instructions);
  EXPECT_EQ(screenRowTexts(screen),
            screenWith({
                {4, "a)  Place the KZ-417 into programming mode by pressing and holding the UP and"},
                {5, "    DOWN keys for 10 seconds (until you hear a long beep).  The display should"},
                {6, "    show 'rdY'."},
                {8, "b)  Ensure that the KZ-417 is correctly connected to the computer as shown"},
                {9, "    below (and in the KZ-417 users manual):"},
                {11, "    For a DB-9 connector:"},
                {12, "       DB-9 Pin 3  -------> KZ-417 Cable #2, White wire (channel 4 input)"},
                {13, "       DB-9 Pin 5  -------> GROUND"},
                {15, "    For a DB-25 connector:"},
                {16, "       DB-25 Pin 2 -------> KZ-417 Cable #2, White wire (channel 4 input)"},
                {17, "       DB-25 Pin 7 -------> GROUND"},
                {19, "c)  Press <ENTER> to continue:"},
            }));
  expectCursor(screen, 19, 32);
  // The quoted word covers columns 10 to 14. Going on to 15 checks that the full stop behind it is
  // back in grey, and starting at 1 that the highlight doesn't begin early.
  for (int column = 1; column <= 15; ++column) {
    const bool highlighted = column >= 10 && column <= 14;  // 'rdY' with its quote marks
    EXPECT_EQ(screen.cell(6, column).foreground, highlighted ? colourWhite : colourGrey) << column;
    EXPECT_EQ(screen.cell(6, column).background, colourBlack) << column;
  }
  // Row 3 is cleared too: the introduction's answer line is gone.
  EXPECT_EQ(rowText(screen, 3), "");
}

// The last row holds the answer as it stands once the question has been answered. A test that
// looks at the screen before that has to put its own row 8 in its place.
const std::vector<std::pair<int, std::string>> commaCountRows = {
    {4, " Enter the total number of commas to count in until the desired data field"},
    {5, " has been reached.  e.g. for $INBOD,x.x,T,x.x,M,c--c,c--c*hh<CR><LF>"},
    {6, " Bearing degrees true = 1, Bearing degrees magnetic = 3"},
    {8, " Commas to count in: 1"},
};

// The slot and address questions aren't among the expected rows, so the comparison also proves
// that they were wiped.
TEST_F(TypicalRun, CommaCountScreenReplacesTheEarlierQuestions) {
  const ScreenConsole& screen = run.promptOf(Q::CommaCount);
  EXPECT_EQ(screenRowTexts(screen),
            screenWith({commaCountRows[0], commaCountRows[1], commaCountRows[2], {8, " Commas to count in:"}}));
  expectCursor(screen, 8, 22);
}

TEST_F(TypicalRun, RowTwentyTwoQuestionsUnderTheSentenceScreen) {
  // The sentence rows are the same under all three questions; only row 22 changes. Each screen was
  // kept before its answer was typed, so the row holds the question alone.
  auto withRow22 = [](std::string row22) {
    return screenWith({commaCountRows[0], commaCountRows[1], commaCountRows[2], commaCountRows[3], {22, row22}});
  };
  EXPECT_EQ(screenRowTexts(run.promptOf(Q::Ready)),
            withRow22(" Ready to transmit, is the sentence above correct (Y/N):"));
  expectCursor(run.promptOf(Q::Ready), 22, 58);
  // This question is shorter than the one before it on the same row, so any remains of "Ready to
  // transmit" would show behind it.
  EXPECT_EQ(screenRowTexts(run.promptOf(Q::Good)), withRow22(" Did the display on the KZ-417 show 'Good' (Y/N):"));
  expectCursor(run.promptOf(Q::Good), 22, 51);
  EXPECT_EQ(screenRowTexts(run.promptOf(Q::Another)), withRow22(" Would you like to download another sentence (Y/N):"));
  expectCursor(run.promptOf(Q::Another), 22, 53);
}

TEST_F(TypicalRun, DownloadingLineIsOnShowWhileTheFramesGoOut) {
  // Stops the test if no frame was ever sent, since the next line reads the optional's value.
  ASSERT_TRUE(run.device.shownAtFirstFrame.has_value());
  const ScreenConsole& shown = *run.device.shownAtFirstFrame;
  EXPECT_EQ(screenRowTexts(shown), screenWith({commaCountRows[0],
                                               commaCountRows[1],
                                               commaCountRows[2],
                                               commaCountRows[3],
                                               {22, " Downloading sentence, please wait..."}}));
  // The text is 37 columns long and has no trailing blank, so the cursor stands directly behind
  // its last dot.
  expectCursor(shown, 22, 38);
  // The 79 blanks wiped the question and its answer in colour 7.
  for (int column = 1; column <= 79; ++column) EXPECT_EQ(shown.cell(22, column).foreground, colourGrey) << column;
}

// An address of phlv leads to the product code list instead of the comma count. The list and the
// chosen number have to stay in view while Ready asks whether the sentence is correct.
TEST(DialogueScreens, ProductCodeScreenBeforeReady) {
  DialogueRun run(toPortQuestion() + Script{{Q::Port, "1"},
                                            {Q::Slot, "1"},
                                            {Q::Address, "phlv"},
                                            {Q::ProductCode, "5"},
                                            {Q::Ready, "y"},
                                            {Q::Good, "x"}});
  ASSERT_EQ(run.run(), 0);
  EXPECT_EQ(screenRowTexts(run.promptOf(Q::Ready)),
            screenWith({
                {4, "            ##  PRODUCT CODE  ##"},
                {6, "  1. MG-72 : Elapsed time hours"},
                {7, "  2. MG-72 : Elapsed time minutes and seconds"},
                {8, "  3. MG-72 : Engine hours and minutes"},
                {9, "  4. MG-72 : Engine RPM"},
                {10, "  5.  K-72 : Temperature Degrees Fahrenheit"},
                {11, "  6. LS-72 : Windlass Batery Voltage"},
                {12, "  7. LS-72 : Rode Out"},
                {13, "  8. DN-72 : Time 24 Hours"},
                {14, "  9. VE-72 : Pressure P.S.I"},
                {15, " 10. BQ-72 : Fuel Remaining"},
                {16, " 11. BQ-72 : Fuel Used"},
                {17, " 12. BQ-72 : Fuel Consumption"},
                {20, " Enter in the Product Code: 5"},
                {22, " Ready to transmit, is the sentence above correct (Y/N):"},
            }));
}

// Enter alone at Ready asks the same question again. Comparing all 25 rows also shows that the
// Enter on row 22 didn't scroll the screen.
TEST(DialogueScreens, EmptyReadyAnswerRewritesOnlyRow22) {
  DialogueRun run(toPortQuestion() + standardPass() + Script{{Q::Ready, ""}, {Q::Ready, "y"}, {Q::Good, "x"}});
  ASSERT_EQ(run.run(), 0);
  const ScreenConsole& first = run.promptOf(Q::Ready, 0);
  const ScreenConsole& again = run.promptOf(Q::Ready, 1);
  for (int row = 1; row <= screenRows; ++row) EXPECT_EQ(fullRow(again, row), fullRow(first, row)) << row;
  expectCursor(again, 22, 58);
}

// Three askings are compared: the first, the one after Enter alone and the one after "x". Only the
// last finds the sentence rows blank.
TEST(DialogueScreens, AnotherQuestionKeepsTheSentenceOnEmptyAndBlanksItOnOtherAnswers) {
  DialogueRun run(toPortQuestion() + standardPass() +
                  Script{{Q::Ready, "y"}, {Q::Good, "y"}, {Q::Another, ""}, {Q::Another, "x"}, {Q::Another, "n"}});
  ASSERT_EQ(run.run(), 0);
  const ScreenConsole& first = run.promptOf(Q::Another, 0);
  const ScreenConsole& afterEmpty = run.promptOf(Q::Another, 1);
  const ScreenConsole& afterX = run.promptOf(Q::Another, 2);
  for (int row = 4; row <= 21; ++row) EXPECT_EQ(fullRow(afterEmpty, row), fullRow(first, row)) << row;
  // Two blank screens would pass the comparison above as well, so this makes sure that the
  // sentence is really there.
  EXPECT_EQ(rowText(afterEmpty, 8), " Commas to count in: 1");
  for (int row = 3; row <= 21; ++row) EXPECT_EQ(rowText(afterX, row), "") << row;
  EXPECT_EQ(rowText(afterX, 22), " Would you like to download another sentence (Y/N):");
}

const std::vector<std::pair<int, std::string>> tryAgainRows = {
    {4, " If KZ-417 beeping continuously, disconnect power to the KZ-417 and try the"},
    {5, " download process again."},
    {7, " Do you want to try again (Y/N):"},
};

// The first asking follows "n" at Good and the second an unexpected "x". Both must give the same
// screen, so neither the old sentence nor the "x" may remain.
TEST(DialogueScreens, TryAgainScreenIsDrawnWholeEachTimeItIsAsked) {
  DialogueRun run(toPortQuestion() + standardPass() +
                  Script{{Q::Ready, "y"}, {Q::Good, "n"}, {Q::TryAgain, "x"}, {Q::TryAgain, "n"}});
  ASSERT_EQ(run.run(), 0);
  for (std::size_t n = 0; n < 2; ++n) {
    EXPECT_EQ(screenRowTexts(run.promptOf(Q::TryAgain, n)),
              screenWith({tryAgainRows[0], tryAgainRows[1], tryAgainRows[2]}))
        << n;
    expectCursor(run.promptOf(Q::TryAgain, n), 7, 34);
  }
}

// The line typed after the refusal has no prompt in front of it, so the script names that asking
// Unknown. Its "y" still answers Ready.
TEST(DialogueScreens, RefusedLineAtReadyScrollsAndTheLaterQuestionsKeepTheirRows) {
  // "a,b" is refused by the console: two scrolls (the refusal, then the new
  // answer's Enter on row 24) take the title bar away; nothing draws it again.
  DialogueRun run(toPortQuestion() + standardPass() +
                  Script{{Q::Ready, "a,b"}, {Q::Unknown, "y"}, {Q::Good, "n"}, {Q::TryAgain, "n"}});
  ASSERT_EQ(run.run(), 0);
  // The screens below are looked up by question, so the order is settled first; a run that went
  // another way would only give misleading differences.
  ASSERT_EQ(run.questionsAsked(), run.questionsScripted());
  EXPECT_EQ(run.completeDownloads(), 1);

  const ScreenConsole& good = run.promptOf(Q::Good);
  // After two scrolls the blank row 3 has become row 1, where the title bar was.
  EXPECT_EQ(rowText(good, 1), "");
  // What stood on row n is now on row n - 2: the explanation moved from 4 to 2, the comma count
  // from 8 to 6 and the Ready question from 22 to 20.
  EXPECT_EQ(rowText(good, 2), " Enter the total number of commas to count in until the desired data field");
  EXPECT_EQ(rowText(good, 6), " Commas to count in: 1");
  EXPECT_EQ(rowText(good, 20), " Ready to transmit, is the sentence above correct (Y/N): a,b");
  EXPECT_EQ(rowText(good, 21), "");
  // Questions are placed by fixed row numbers, so this one is on row 22 although the text above it
  // has moved.
  EXPECT_EQ(rowText(good, 22), " Did the display on the KZ-417 show 'Good' (Y/N):");
  EXPECT_EQ(rowText(good, 23), "");
  EXPECT_EQ(rowText(good, 24), "");
  // The bottom bar isn't part of the scrolled rows and stays whole.
  EXPECT_EQ(fullRow(good, 25), statusBar());
  expectCursor(good, 22, 51);

  const ScreenConsole& tryAgain = run.promptOf(Q::TryAgain);
  // Even a screen drawn anew leaves the top row alone, so the title bar stays missing.
  EXPECT_EQ(rowText(tryAgain, 1), "");
  EXPECT_EQ(rowText(tryAgain, 4), " If KZ-417 beeping continuously, disconnect power to the KZ-417 and try the");
  EXPECT_EQ(rowText(tryAgain, 7), " Do you want to try again (Y/N):");
  EXPECT_EQ(fullRow(tryAgain, 25), statusBar());
  expectCursor(tryAgain, 7, 34);
}

// The script goes through four passes and takes in repeated questions, a retry, another sentence
// and a return to the port, so that the bars are checked after many different redraws.
TEST(DialogueScreens, BarsStayForTheWholeRun) {
  DialogueRun run(toPortQuestion() + xdrPass() +
                  Script{{Q::Ready, ""},
                         {Q::Ready, "y"},
                         {Q::Good, ""},
                         {Q::Good, "n"},
                         {Q::TryAgain, "y"},
                         {Q::Instructions, ""}} +
                  standardPass() + Script{{Q::Ready, "y"}, {Q::Good, "y"}, {Q::Another, "y"}, {Q::Instructions, ""}} +
                  standardPass() + Script{{Q::Ready, "n"}} + standardPass() +
                  Script{{Q::Ready, "y"}, {Q::Good, "y"}, {Q::Another, "n"}});
  ASSERT_EQ(run.run(), 0);
  // The loop below checks whatever prompts were recorded, so a run that ended early would pass
  // with fewer screens if this didn't stop it.
  ASSERT_EQ(run.questionsAsked(), run.questionsScripted());
  for (std::size_t n = 0; n < run.keys.prompts.size(); ++n) {
    const ScreenConsole& screen = run.prompt(n);
    SCOPED_TRACE(questionName(questionAsked(screen)));
    EXPECT_EQ(fullRow(screen, 1), titleBar());
    // Rows 2 and 24 are the margins next to the bars; text there would mean that something was
    // drawn or scrolled out of place.
    EXPECT_EQ(rowText(screen, 2), "");
    EXPECT_EQ(rowText(screen, 24), "");
    EXPECT_EQ(fullRow(screen, 25), statusBar());
    // Row texts carry no colour, so one cell at the start of the title bar and one at the end of
    // the status bar are checked for their blue background.
    EXPECT_EQ(screen.cell(1, 1).background, colourBlue);
    EXPECT_EQ(screen.cell(25, 80).background, colourBlue);
  }
}

}  // namespace
}  // namespace kz417::testing
