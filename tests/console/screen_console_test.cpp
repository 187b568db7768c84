/*
 * Checks the 25-row screen model and the frame drawn on it. Rows 1 to 24 scroll together while row
 * 25 stays, so the title bar on row 1 can be lost but the status bar cannot. A character in column
 * 80 leaves the cursor pending, and the row breaks only when more is written. The frame functions
 * rely on this to fill whole rows without scrolling, and tests that write text after them move the
 * cursor first.
 */
#include <gtest/gtest.h>

#include "console/screen_console.h"
#include "console/screen_frame.h"
#include "support/test_doubles.h"

namespace kz417 {
namespace {

using testing::fullRow;
using testing::rowText;

TEST(ScreenFrame, BarsFillTheirRowsAndScrollNothing) {
  ScreenConsole screen;
  // The notice starts in column 52: 20 characters of text and 31 blanks come before it, and it is
  // padded to the 29 columns left.
  drawFrame(screen, "COM1 ttyS0  COM2 ttyS1");
  EXPECT_EQ(fullRow(screen, 1), "KZ-417 NMEA Sentence Download" + std::string(40, ' ') + "Version 1.0");
  EXPECT_EQ(fullRow(screen, 25).substr(0, 51), "Enter 'QUIT' to exit" + std::string(31, ' '));
  EXPECT_EQ(fullRow(screen, 25).substr(51), "COM1 ttyS0  COM2 ttyS1       ");
  EXPECT_EQ(rowText(screen, 2), "");
  EXPECT_EQ(rowText(screen, 24), "");
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(screen.cell(1, column).foreground, 15);
    EXPECT_EQ(screen.cell(1, column).background, 1);
    EXPECT_EQ(screen.cell(25, column).background, 1);
    EXPECT_EQ(screen.cell(2, column).background, 0);
  }
  EXPECT_EQ(screen.foreground(), 7);
  EXPECT_EQ(screen.background(), 0);
  // The bar's last character filled column 80 of row 25 without a line break, which would have
  // scrolled the title bar away.
  EXPECT_EQ(screen.cursorRow(), 25);
  EXPECT_EQ(screen.cursorColumn(), pendingColumn);
}

// A port's device gone: only the notice is written again, and only where the
// status bar still stands on row 25. Ctrl-T's row of key numbers, or its
// blanks after a second press, stay as the operator left them.
TEST(ScreenFrame, TheNoticeIsWrittenAgainOnlyOverTheStatusBar) {
  const std::string keyNumbers =
      "1       2       3       4       5       6       7       8       9       10      ";
  struct Case {
    const char* row25;  // what stands on row 25 when the notice changes; null: the status bar
    bool written;
  };
  // The empty string stands for a row of 80 blanks, the null pointer for a status bar left as
  // drawFrame made it.
  for (const Case& c : {Case{nullptr, true}, Case{keyNumbers.c_str(), false}, Case{"", false}}) {
    ScreenConsole screen;
    drawFrame(screen, "COM1 ttyUSB0  COM2 ttyS1");
    if (c.row25) {
      screen.moveCursor(25, 1);
      // Padded to exactly 80 characters, so the text covers the whole status bar and still fits on
      // the row.
      screen.writeText(std::string(c.row25) + std::string(80 - std::string(c.row25).size(), ' '));
    }
    const std::string before = fullRow(screen, 25);
    EXPECT_EQ(writeStatusNotice(screen, "COM1 none  COM2 ttyS1"), c.written);
    if (c.written) {
      // The new notice is shorter than the old one, 21 characters against 24, so the padding must
      // blank what is left of the old text.
      EXPECT_EQ(fullRow(screen, 25), "Enter 'QUIT' to exit" + std::string(31, ' ') + "COM1 none  COM2 ttyS1        ");
    } else {
      EXPECT_EQ(fullRow(screen, 25), before);
    }
    EXPECT_EQ(screen.foreground(), 7);
    EXPECT_EQ(screen.background(), 0);
  }
}

// With the last row before the first, nothing is blanked, but the colour still goes back to 7. It
// is set to 15 beforehand so that the change shows.
TEST(ScreenFrame, ClearRowsBackwardsOnlySetsTheColour) {
  ScreenConsole screen;
  screen.moveCursor(4, 1);
  screen.writeText("keep");
  screen.setColour(15);
  clearRows(screen, 5, 4);
  EXPECT_EQ(rowText(screen, 4), "keep");
  EXPECT_EQ(screen.foreground(), 7);
}

TEST(ScreenFrame, ClearRowsLeavesTheCursorPendingOnTheLastRow) {
  ScreenConsole screen;
  drawFrame(screen, "");
  screen.moveCursor(22, 1);
  screen.writeText("question");
  clearRows(screen, 22, 23);
  EXPECT_EQ(rowText(screen, 22), "");
  EXPECT_EQ(screen.cursorRow(), 23);
  EXPECT_EQ(screen.cursorColumn(), pendingColumn);
  // Moving the cursor ends the pending state, so the x goes to row 22 without a line break first.
  // The title bar still on row 1 shows that nothing scrolled.
  screen.moveCursor(22, 1);
  screen.writeText("x");
  EXPECT_EQ(rowText(screen, 1).substr(0, 6), "KZ-417");
}

// Row numbers are rounded to whole rows, halves to the even one.
TEST(ScreenFrame, ClearRowsRoundsItsRowsHalvesToEven) {
  struct Range {
    double first;
    double last;
    int firstBlanked;
    int lastBlanked;
  };
  // 2.5 and 6.5 go down to 2 and 6, while 3.7 and 5.5 go up to 4 and 6. 7.5 and 7.4 become 8 and
  // 7, a backward range that blanks nothing.
  for (const Range& r : {Range{2.5, 6.5, 2, 6}, Range{3.7, 5.5, 4, 6}, Range{7.5, 7.4, 8, 7}}) {
    ScreenConsole screen;
    for (int row = 1; row <= 9; ++row) {
      screen.moveCursor(row, 1);
      screen.writeText("x");
    }
    clearRows(screen, r.first, r.last);
    for (int row = 1; row <= 9; ++row)
      EXPECT_EQ(rowText(screen, row), row >= r.firstBlanked && row <= r.lastBlanked ? "" : "x")
          << "clearRows(" << r.first << ", " << r.last << ") row " << row;
  }
}

// The line break after "last" finds no row below 24 in the region, so everything moves up one: row
// 3 to row 2, "last" to row 23, and the title bar off the screen.
TEST(WritingRules, LineOnRow24ScrollsTheRegionAndKeepsRow25) {
  ScreenConsole screen;
  drawFrame(screen, "");
  screen.moveCursor(3, 1);
  screen.writeText("row three");
  screen.moveCursor(24, 1);
  screen.writeLine("last");
  EXPECT_EQ(rowText(screen, 1), "");
  EXPECT_EQ(rowText(screen, 2), "row three");
  EXPECT_EQ(rowText(screen, 23), "last");
  EXPECT_EQ(rowText(screen, 24), "");
  EXPECT_EQ(fullRow(screen, 25).substr(0, 20), "Enter 'QUIT' to exit");
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

// 30 characters from column 60 would reach column 89, so the whole text moves down and row 5 stays
// empty; it is not split. 40 blanks from column 30 end in column 69 and stay on their row.
TEST(WritingRules, TextThatDoesNotFitStartsOnTheNextRow) {
  ScreenConsole screen;
  screen.moveCursor(5, 60);
  screen.writeText(std::string(30, 'x'));
  EXPECT_EQ(rowText(screen, 5), "");
  EXPECT_EQ(rowText(screen, 6), std::string(30, 'x'));

  screen.moveCursor(8, 30);
  screen.writeBlanks(40);
  EXPECT_EQ(screen.cursorRow(), 8);
  EXPECT_EQ(screen.cursorColumn(), 70);
}

TEST(WritingRules, TextEndingInColumn80StaysPendingUntilTheNextCharacter) {
  ScreenConsole screen;
  screen.moveCursor(24, 71);
  screen.writeText("0123456789");
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), pendingColumn);
  EXPECT_EQ(rowText(screen, 24).substr(70), "0123456789");
  // The delayed break happens now: row 24 scrolls up to 23 before the a is written in column 1.
  screen.writeText("a");
  EXPECT_EQ(rowText(screen, 23).substr(70), "0123456789");
  EXPECT_EQ(rowText(screen, 24), "a");
}

// From the pending position the line break of writeLine is the only one: an
// empty text writes nothing, and a text that filled the row breaks once.
TEST(WritingRules, WriteLineFromThePendingPositionBreaksOnce) {
  ScreenConsole screen;
  screen.moveCursor(5, 1);
  screen.writeLine(std::string(80, 'a'));
  EXPECT_EQ(screen.cursorRow(), 6);
  EXPECT_EQ(screen.cursorColumn(), 1);

  screen.moveCursor(8, 71);
  screen.writeText("0123456789");
  screen.writeLine("");
  // Row 9 and not 10: the pending position adds no break of its own.
  EXPECT_EQ(screen.cursorRow(), 9);
  EXPECT_EQ(screen.cursorColumn(), 1);
  screen.writeText("");
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(rowText(screen, 9), "");
}

// Row 25 has no row below it, so the break scrolls rows 1 to 24 and the cursor goes to the freed
// row 24, not back to the status row.
TEST(WritingRules, LineBreakOnRow25ScrollsTheRegionFromRow24) {
  ScreenConsole screen;
  screen.moveCursor(24, 1);
  screen.writeText("above");
  screen.moveCursor(25, 1);
  screen.writeText("status");
  screen.lineBreak();
  EXPECT_EQ(rowText(screen, 23), "above");
  EXPECT_EQ(rowText(screen, 25), "status");
  EXPECT_EQ(screen.cursorRow(), 24);
}

// Cells keep their own colours as they move: the old row 24, now 23, still has background 0, and
// only the new row gets background 1.
TEST(WritingRules, ScrolledInRowTakesTheCurrentColours) {
  ScreenConsole screen;
  screen.setColour(15, 1);
  screen.moveCursor(24, 1);
  screen.lineBreak();
  EXPECT_EQ(screen.cell(24, 1).background, 1);
  EXPECT_EQ(screen.cell(23, 1).background, 0);
}

}  // namespace
}  // namespace kz417
