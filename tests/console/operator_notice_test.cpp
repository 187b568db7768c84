/*
 * Checks how a message for the operator is laid out on the screen and how its text is first
 * reduced to characters the screen can show. writeNotice gets a first and last row, wraps the
 * words between columns 2 and 79, and returns the number of rows it used.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/operator_notice.h"
#include "console/screen_console.h"
#include "support/test_doubles.h"

namespace kz417 {
namespace {

using testing::rowText;

TEST(OperatorNotice, WrapsAtBlanksFromColumnTwoWithinColumn79) {
  ScreenConsole screen;
  const std::string words =
      "The serial device /dev/serial/by-id/usb-0403_6001-if00-port0 stopped taking data (Input/output error). "
      "Check the cable and choose the port again.";
  // "taking" ends the first line at 75 characters; " data" would make 80, and only 78 fit.
  EXPECT_EQ(writeNotice(screen, 6, 10, words), 2);
  EXPECT_EQ(rowText(screen, 6),
            " The serial device /dev/serial/by-id/usb-0403_6001-if00-port0 stopped taking");
  EXPECT_EQ(rowText(screen, 7), " data (Input/output error). Check the cable and choose the port again.");
  EXPECT_EQ(rowText(screen, 8), "");
  EXPECT_EQ(screen.cell(6, 2).foreground, 15);
  EXPECT_EQ(screen.foreground(), 7);
  for (int row = 6; row <= 7; ++row) EXPECT_EQ(screen.cell(row, 80).code, ' ');
}

TEST(OperatorNotice, CutsAWordLongerThanALineAndEndsWhatDoesNotFitWithDots) {
  ScreenConsole screen;
  const std::string path = "/" + std::string(100, 'x');
  // The long word starts on a row of its own. There 75 of its characters and three dots fill the
  // 78 columns.
  EXPECT_EQ(writeNotice(screen, 21, 22, "Cannot open " + path + ": No such file or directory"), 2);
  EXPECT_EQ(rowText(screen, 21), " Cannot open");
  EXPECT_EQ(rowText(screen, 22), " /" + std::string(74, 'x') + "...");
  // Nothing ends a line below row 22: the cursor stays on it.
  EXPECT_EQ(screen.cursorRow(), 22);
  EXPECT_EQ(rowText(screen, 23), "");
}

TEST(OperatorNotice, KeepsToRowsThreeToTwentyTwo) {
  ScreenConsole screen;
  // Rows 1 to 30 are narrowed to 3 to 22, and the empty line counts as a row.
  EXPECT_EQ(writeNotice(screen, 1, 30, "one\ntwo\n\nfour"), 4);
  EXPECT_EQ(rowText(screen, 1), "");
  EXPECT_EQ(rowText(screen, 3), " one");
  EXPECT_EQ(rowText(screen, 4), " two");
  EXPECT_EQ(rowText(screen, 5), "");
  EXPECT_EQ(rowText(screen, 6), " four");
  EXPECT_EQ(writeNotice(screen, 23, 25, "below the work area"), 0);
  for (int row = 23; row <= 25; ++row) EXPECT_EQ(rowText(screen, row), "");
}

// The two bytes of a whole character give one mark, but the unfinished \xE2\x82 gives one for each
// byte. Tab and carriage return become blanks.
TEST(OperatorNotice, ShowsEveryCharacterAsOneScreenCell) {
  EXPECT_EQ(noticeText("in use \xE2\x80\x94 \xE2\x80\x98x\xE2\x80\x99 \xE2\x80\x9Cy\xE2\x80\x9D"),
            "in use - 'x' \"y\"");
  // Other characters, broken sequences and control bytes each become one "?".
  EXPECT_EQ(noticeText("/dev/tty\xC3\xA9 \xE2\x82 \x01\x1B[2J\tend\r"), "/dev/tty? ?? ??[2J end ");
}

}  // namespace
}  // namespace kz417
