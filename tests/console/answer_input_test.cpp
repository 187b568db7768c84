#include "console/answer_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "answer_test_console.h"
#include "console/run_ended.h"
#include "console/screen_frame.h"

namespace kz417 {
namespace {

using testing::AnswerConsole;
using testing::ctrl;
using testing::enterKey;
using testing::fullRow;
using testing::rowText;

const std::string titleBar = "KZ-417 NMEA Sentence Download" + std::string(40, ' ') + "Version 1.0";
const std::string statusStart = "Enter 'QUIT' to exit";

// --- The item rule ---------------------------------------------------------

struct ItemCase {
  std::string line;
  std::optional<std::string> answer;  // nothing: "Redo from start"
};

class ItemRule : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ItemRule, CutsTheAnswerOutOfTheLine) { EXPECT_EQ(cutAnswer(GetParam().line), GetParam().answer); }

INSTANTIATE_TEST_SUITE_P(
    AnswerInput, ItemRule,
    ::testing::Values(ItemCase{"", ""}, ItemCase{"   ", ""}, ItemCase{"  y  ", "y"}, ItemCase{"a b  ", "a b"},
                      ItemCase{"a,b", std::nullopt}, ItemCase{"1,000", std::nullopt}, ItemCase{",", std::nullopt},
                      ItemCase{"abc,", std::nullopt}, ItemCase{"\"a,b\"", "a,b"}, ItemCase{"  \" a b \"  ", " a b "},
                      ItemCase{"\"abc\" x", std::nullopt}, ItemCase{"\"abc\",", std::nullopt},
                      ItemCase{"\"ab", "ab"}, ItemCase{"\"a,b", "a,b"}, ItemCase{"\"\"", ""}, ItemCase{"\"", ""},
                      ItemCase{"\"\"\"", std::nullopt}, ItemCase{"a\"b\"", "a\"b\""},
                      ItemCase{"\tx", "\tx"}));

// --- Reading answers -------------------------------------------------------

TEST(AnswerInput, RefusedLineIsTypedAgainUnderRedoFromStart) {
  AnswerConsole t;
  t.screen.moveCursor(10, 1);
  t.screen.writeText("Memory location: ");
  t.keyboard.enter("1,000");
  t.keyboard.enter("7");
  EXPECT_EQ(readAnswer(t.console), "7");
  EXPECT_EQ(rowText(t.screen, 10), "Memory location: 1,000");
  EXPECT_EQ(rowText(t.screen, 11), "");
  EXPECT_EQ(rowText(t.screen, 12), "Redo from start");
  EXPECT_EQ(rowText(t.screen, 13), "7");
  EXPECT_EQ(t.screen.cursorRow(), 14);
  EXPECT_EQ(t.screen.cursorColumn(), 1);
}

TEST(AnswerInput, AnswerFromThePendingPositionStartsOnTheNextRow) {
  AnswerConsole t;
  t.screen.moveCursor(7, 1);
  t.screen.writeText(std::string(80, '='));
  t.keyboard.enter("ok");
  EXPECT_EQ(readAnswer(t.console), "ok");
  EXPECT_EQ(rowText(t.screen, 7), std::string(80, '='));
  EXPECT_EQ(rowText(t.screen, 8), "ok");
  EXPECT_EQ(t.display.shown.front().cursorRow(), 8);
  EXPECT_EQ(t.display.shown.front().cursorColumn(), 1);
}

TEST(AnswerInput, EchoUsesTheCurrentColours) {
  AnswerConsole t;
  t.screen.moveCursor(3, 1);
  t.screen.setColour(15, 0);
  t.screen.writeText("Q ");
  t.screen.setColour(7, 0);
  t.keyboard.enter("y");
  readAnswer(t.console);
  EXPECT_EQ(t.screen.cell(3, 1).foreground, 15);
  EXPECT_EQ(t.screen.cell(3, 3).foreground, 7);
}

TEST(AnswerInput, ShowsTheScreenBeforeEveryKey) {
  AnswerConsole t;
  t.keyboard.enter("abc");
  readAnswer(t.console);
  EXPECT_EQ(t.display.shown.size(), 4U);
}

// Enter makes its line break from the row the cursor stands in, which need
// not be the last row of a long answer.
TEST(AnswerInput, EnterBreaksFromTheRowOfTheCursor) {
  AnswerConsole t;
  t.screen.moveCursor(10, 1);
  t.press({std::string_view(std::string(100, 'a')), Key::Home, enterKey});
  EXPECT_EQ(readAnswer(t.console), std::string(100, 'a'));
  EXPECT_EQ(t.screen.cursorRow(), 11);
  EXPECT_EQ(t.screen.cursorColumn(), 1);
}

TEST(AnswerInput, ShorterLineLeavesNoCharactersBehind) {
  AnswerConsole t;
  drawFrame(t.screen, "");
  t.screen.moveCursor(24, 71);
  t.press({std::string_view(std::string(15, 'x')), Key::Home, Key::CtrlEnd, "y", enterKey});
  EXPECT_EQ(readAnswer(t.console), "y");
  // The answer wrapped once, scrolling the title bar away; the row it
  // wrapped to is blank again, and blanking it scrolled nothing more.
  EXPECT_EQ(fullRow(t.screen, 1), std::string(80, ' '));
  EXPECT_EQ(rowText(t.screen, 23), std::string(70, ' ') + "y");
  EXPECT_EQ(rowText(t.screen, 24), "");
  EXPECT_EQ(t.screen.cursorRow(), 24);
  EXPECT_EQ(t.screen.cursorColumn(), 1);
}

TEST(AnswerInput, CursorFollowsAWrappedAnswer) {
  AnswerConsole t;
  t.screen.moveCursor(10, 75);
  t.press({"abcdefgh", Key::Left, Key::Left, ctrl('U'), "ab"});
  t.keyboard.press(enterKey);
  readAnswer(t.console);
  const auto& shown = t.display.shown;
  // After "abcdefgh": behind the h on row 11.
  EXPECT_EQ(shown[8].cursorRow(), 11);
  EXPECT_EQ(shown[8].cursorColumn(), 3);
  // Two to the left: on the g.
  EXPECT_EQ(shown[10].cursorRow(), 11);
  EXPECT_EQ(shown[10].cursorColumn(), 1);
  // Line deleted: back where the answer started.
  EXPECT_EQ(shown[11].cursorRow(), 10);
  EXPECT_EQ(shown[11].cursorColumn(), 75);
  EXPECT_EQ(rowText(t.screen, 11), "");
}

TEST(AnswerInput, AnswerEndingInColumn80LeavesTheCursorPending) {
  AnswerConsole t;
  t.screen.moveCursor(24, 78);
  t.keyboard.enter("abc");
  readAnswer(t.console);
  // Nothing scrolled for the answer itself; only Enter's line break did.
  EXPECT_EQ(t.display.shown.back().cursorRow(), 24);
  EXPECT_EQ(t.display.shown.back().cursorColumn(), pendingColumn);
  EXPECT_EQ(rowText(t.display.shown.back(), 24), std::string(77, ' ') + "abc");
  EXPECT_EQ(rowText(t.screen, 23), std::string(77, ' ') + "abc");
}

TEST(AnswerInput, LineLimitIs255Characters) {
  AnswerConsole t;
  t.screen.moveCursor(5, 1);
  const std::string full(255, 'x');
  t.press({std::string_view(full), "y", Key::Right, ctrl('I'), Key::Home, Key::Insert, "z", Key::Insert, "w",
           enterKey});
  EXPECT_EQ(readAnswer(t.console), "w" + full.substr(1));
  EXPECT_EQ(t.display.beeps, 4);
}

TEST(AnswerInput, TabStopsWithABeepAtTheLimit) {
  AnswerConsole t;
  t.screen.moveCursor(5, 1);
  t.press({std::string_view(std::string(252, 'x')), ctrl('I'), "\"", enterKey});
  // 252 -> 255 by three blanks, then the beep; the quote does not fit either.
  EXPECT_EQ(readAnswer(t.console), std::string(252, 'x'));
  EXPECT_EQ(t.display.beeps, 2);
}

// --- QUIT ------------------------------------------------------------------

class QuitAnswer : public ::testing::TestWithParam<std::string> {};

TEST_P(QuitAnswer, EndsTheRunWithAClearedScreen) {
  AnswerConsole t;
  drawFrame(t.screen, "");
  t.screen.moveCursor(12, 1);
  t.screen.setColour(15, 1);
  t.screen.writeText("Address field: ");
  t.keyboard.enter(GetParam());
  try {
    readAnswer(t.console);
    FAIL() << "the run did not end";
  } catch (const RunEnded& end) {
    EXPECT_EQ(end.exitStatus, 0);
  }
  for (int row = 1; row <= screenRows; ++row)
    for (int column = 1; column <= screenColumns; ++column)
      ASSERT_EQ(t.screen.cell(row, column), (Cell{' ', 7, 0})) << row << "," << column;
  EXPECT_EQ(t.screen.cursorRow(), 1);
  EXPECT_EQ(t.screen.cursorColumn(), 1);
  EXPECT_EQ(t.screen.foreground(), 7);
  EXPECT_EQ(t.screen.background(), 0);
  EXPECT_EQ(t.screen.cursorShape(), CursorShape::Hidden);
  // The cleared screen is shown before the run ends; no key is waited for.
  EXPECT_EQ(t.keyboard.keysLeft(), 0U);
  EXPECT_EQ(t.display.shown.back().cursorRow(), 1);
}

INSTANTIATE_TEST_SUITE_P(AnswerInput, QuitAnswer,
                         ::testing::Values("quit", "QUIT", "QuIt", "  qUiT   ", "\"quit\"", "\" quit \"",
                                           "  \"QUIT  \"  ", "\"quit"));

class NotQuit : public ::testing::TestWithParam<std::string> {};

TEST_P(NotQuit, IsAnOrdinaryAnswer) {
  AnswerConsole t;
  t.keyboard.enter(GetParam());
  EXPECT_EQ(readAnswer(t.console), GetParam());
}

INSTANTIATE_TEST_SUITE_P(AnswerInput, NotQuit, ::testing::Values("QUIT.", "QU IT", "QUITS", "Q", "\xE9QUIT"));

TEST(AnswerInput, QuitWithACommaIsRefused) {
  AnswerConsole t;
  t.keyboard.enter("QUIT,1");
  t.keyboard.enter("n");
  EXPECT_EQ(readAnswer(t.console), "n");
  EXPECT_EQ(rowText(t.screen, 3), "Redo from start");
}

// --- Scrolling at the bottom of the scroll region --------------------------

TEST(AnswerInput, RefusedLineOnRow22ScrollsTheTitleBarAway) {
  AnswerConsole t;
  drawFrame(t.screen, "");
  t.screen.moveCursor(22, 1);
  t.screen.writeText("Number of commas: ");
  t.keyboard.enter("a,b");
  t.keyboard.enter("3");
  EXPECT_EQ(readAnswer(t.console), "3");
  // The screen when the new answer line waits for its first key: everything
  // moved up one row, and the question is on row 21.
  const ScreenConsole& waiting = t.display.shown.at(4);
  EXPECT_EQ(rowText(waiting, 1), "");
  EXPECT_EQ(rowText(waiting, 21), "Number of commas: a,b");
  EXPECT_EQ(rowText(waiting, 22), "");
  EXPECT_EQ(rowText(waiting, 23), "Redo from start");
  EXPECT_EQ(rowText(waiting, 24), "");
  EXPECT_EQ(waiting.cursorRow(), 24);
  EXPECT_EQ(waiting.cursorColumn(), 1);
  EXPECT_EQ(rowText(waiting, 25).substr(0, 20), statusStart);
  EXPECT_EQ(waiting.cell(25, 1).background, 1);
  // Enter on row 24 scrolls once more.
  EXPECT_EQ(rowText(t.screen, 22), "Redo from start");
  EXPECT_EQ(rowText(t.screen, 23), "3");
  EXPECT_EQ(rowText(t.screen, 25).substr(0, 20), statusStart);
}

TEST(AnswerInput, LongAnswerOnRow22ScrollsPastRow24) {
  AnswerConsole t;
  drawFrame(t.screen, "");
  t.screen.moveCursor(2, 1);
  t.screen.writeText("row two");
  t.screen.moveCursor(22, 1);
  t.screen.writeText("Address field: ");
  std::string answer;
  for (int i = 0; i < 240; ++i) answer.push_back(static_cast<char>('A' + i % 26));
  t.press({std::string_view(answer), Key::Home, "@", enterKey});
  const std::string typed = "@" + answer.substr(1);
  EXPECT_EQ(readAnswer(t.console), typed);
  // 15 + 240 characters need rows 22 to 24 and one more, so rows 1 to 24
  // moved up once; Enter at the start broke from the first answer row.
  EXPECT_EQ(fullRow(t.screen, 1), "row two" + std::string(73, ' '));
  EXPECT_EQ(fullRow(t.screen, 21), "Address field: " + typed.substr(0, 65));
  EXPECT_EQ(fullRow(t.screen, 22), typed.substr(65, 80));
  EXPECT_EQ(fullRow(t.screen, 23), typed.substr(145, 80));
  EXPECT_EQ(rowText(t.screen, 24), typed.substr(225));
  EXPECT_EQ(rowText(t.screen, 25).substr(0, 20), statusStart);
  EXPECT_EQ(t.screen.cursorRow(), 22);
  EXPECT_EQ(t.screen.cursorColumn(), 1);
  // Home found the answer's start where the scroll had moved it.
  const ScreenConsole& atHome = t.display.shown.at(241);
  EXPECT_EQ(atHome.cursorRow(), 21);
  EXPECT_EQ(atHome.cursorColumn(), 16);
  EXPECT_EQ(rowText(atHome, 1), "row two");
}

// Row 25 never scrolls, so each break from it scrolls rows 1 to 24: the
// answer's cells must be found again, not written anew by the rules.
TEST(AnswerInput, AnswerWrappedFromRow25ScrollsOnlyOnce) {
  AnswerConsole t;
  t.screen.moveCursor(2, 1);
  t.screen.writeText("row two");
  t.screen.moveCursor(25, 76);
  t.press({"abcdefgh", Key::Left, Key::Home, "X", Key::End, ctrl('H'), enterKey});
  EXPECT_EQ(readAnswer(t.console), "Xbcdefg");
  EXPECT_EQ(rowText(t.display.shown.back(), 1), "row two");
  EXPECT_EQ(rowText(t.display.shown.back(), 24), "fg");
  EXPECT_EQ(rowText(t.screen, 25), std::string(75, ' ') + "Xbcde");
  // Enter broke from row 24 and scrolled a second time.
  EXPECT_EQ(rowText(t.screen, 23), "fg");
  const ScreenConsole& atHome = t.display.shown.at(10);
  EXPECT_EQ(atHome.cursorRow(), 25);
  EXPECT_EQ(atHome.cursorColumn(), 76);
}

// --- Ctrl-C and Ctrl-Break -------------------------------------------------

class BreakKey : public ::testing::TestWithParam<Key> {};

TEST_P(BreakKey, EndsTheRunAfterOneKeyPressedLater) {
  AnswerConsole t;
  drawFrame(t.screen, "");
  t.screen.moveCursor(12, 1);
  t.screen.writeText("Memory location: ");
  t.press({"12345", Key::Left, Key::Left, GetParam()});
  t.press({"typed ahead", enterKey});
  t.keyboard.markTypedLater();
  t.press({Key::Resize, "k", "never read"});  // a new terminal size is no key
  try {
    readAnswer(t.console);
    FAIL() << "the run did not end";
  } catch (const RunEnded& end) {
    EXPECT_EQ(end.exitStatus, 0);
  }
  // "*Break*" over the answer at the edit position; the screen not cleared.
  EXPECT_EQ(rowText(t.screen, 12), "Memory location: 123*Break*");
  EXPECT_EQ(rowText(t.screen, 13), "Hit any key to return to system");
  EXPECT_EQ(fullRow(t.screen, 1), titleBar);
  EXPECT_EQ(t.keyboard.keysLeft(), std::string_view("never read").size());
  EXPECT_EQ(t.screen.cursorRow(), 14);
  EXPECT_EQ(t.screen.cursorColumn(), 1);
  // The message was shown before the key was waited for, and the end after.
  const auto& shown = t.display.shown;
  ASSERT_GE(shown.size(), 2U);
  EXPECT_EQ(shown[shown.size() - 2].cursorRow(), 13);
  EXPECT_EQ(shown[shown.size() - 2].cursorColumn(), 32);
  EXPECT_EQ(shown.back().cursorRow(), 14);
  EXPECT_EQ(t.display.beeps, 0);
}

INSTANTIATE_TEST_SUITE_P(AnswerInput, BreakKey, ::testing::Values(ctrl('C'), Key::Break));

TEST(AnswerInput, BreakNearColumn80MovesToTheNextRow) {
  AnswerConsole t;
  t.screen.moveCursor(5, 70);
  t.press({"abcdef", ctrl('C')});
  t.keyboard.markTypedLater();
  t.press({"x"});
  EXPECT_THROW(readAnswer(t.console), RunEnded);
  EXPECT_EQ(rowText(t.screen, 5), std::string(69, ' ') + "abcdef");
  EXPECT_EQ(rowText(t.screen, 6), "*Break*");
  EXPECT_EQ(rowText(t.screen, 7), "Hit any key to return to system");
}

// --- Ctrl-T ----------------------------------------------------------------

TEST(AnswerInput, CtrlTShowsAndRemovesTheFunctionKeyRow) {
  std::string numbers(80, ' ');
  for (int i = 0; i < 9; ++i) numbers[static_cast<std::size_t>(i) * 8] = static_cast<char>('1' + i);
  numbers.replace(72, 2, "10");

  AnswerConsole t;
  drawFrame(t.screen, "");
  t.screen.moveCursor(20, 1);
  t.press({"ab", ctrl('T'), "c", enterKey});
  EXPECT_EQ(readAnswer(t.console), "abc");
  EXPECT_EQ(fullRow(t.screen, 25), numbers);
  EXPECT_EQ(t.screen.cell(25, 1).background, 0);
  EXPECT_EQ(fullRow(t.screen, 1), titleBar);
  EXPECT_EQ(rowText(t.screen, 20), "abc");

  // Pressed again, at a later question, it blanks the row.
  t.screen.moveCursor(21, 1);
  t.press({ctrl('T'), enterKey});
  readAnswer(t.console);
  EXPECT_EQ(fullRow(t.screen, 25), std::string(80, ' '));
  EXPECT_EQ(fullRow(t.screen, 1), titleBar);
  EXPECT_EQ(t.display.beeps, 0);
}

// --- upperCase -------------------------------------------------------------

TEST(AnswerInput, UpperCaseChangesOnlyAToZ) {
  EXPECT_EQ(upperCase("ab1-z"), "AB1-Z");
  EXPECT_EQ(upperCase(""), "");
  EXPECT_EQ(upperCase("`a{z@Z\x81\xE9\xFF"), "`A{Z@Z\x81\xE9\xFF");
}

}  // namespace
}  // namespace kz417
