/*
 * Runs the COM port question against a real screen model, with all answers queued as keys before
 * the call, because askComPort returns only once an answer selects a port. A keyboard placed
 * between the question and the queue copies the screen before it hands on a key, so the tests can
 * look back at what stood there at each asking. One parameterised test covers which answers select
 * a port; the other two cover the drawing of the question and the fault shown below it.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "console/screen_frame.h"
#include "dialogue/port_question.h"
#include "support/test_doubles.h"

namespace kz417 {
namespace {

using testing::fullRow;
using testing::rowText;
using testing::TestConsole;

// 65 columns with the trailing blank, so the cursor waits in column 66 and 15 columns of the 80
// stay blank.
const std::string portPrompt = " Enter the COM port number to use (1 or 2) and press <ENTER>   : ";

// Keeps a copy of the screen each time the question waits for its first key.
class WatchedConsole : public TestConsole {
 public:
  struct WatchingKeyboard : Keyboard {
    WatchedConsole* owner = nullptr;
    Key nextKey() override {
      // Copied before every key, Enter included: an answer of one digit leaves two copies, the
      // first with nothing typed yet.
      owner->atKey.push_back(owner->screen);
      return owner->keyboard.nextKey();
    }
    void dropTypeahead() override { owner->keyboard.dropTypeahead(); }
  };

  WatchedConsole() {
    watching.owner = this;
    drawFrame(screen, "COM1 ttyS0  COM2 ttyS1");
  }

  WatchingKeyboard watching;
  // Declared after the keyboard it is built on. Only questions asked through this console leave
  // copies in atKey.
  OperatorConsole watched{screen, display, watching};
  std::vector<ScreenConsole> atKey;
};

struct PortAnswer {
  const char* answer;
  int port;  // 0: asked again
};

class ComPortAnswer : public ::testing::TestWithParam<PortAnswer> {};

TEST_P(ComPortAnswer, SelectsByValueHeldInSinglePrecision) {
  WatchedConsole console;
  console.keyboard.enter(GetParam().answer);
  // Answered only when the question comes back.
  console.keyboard.enter("2");

  const SerialPort port = askComPort(console.watched);

  // The port alone cannot tell a first "2" from the spare one, so the keys left decide: none when
  // both answers were read, two ("2" and Enter) when the first was enough.
  if (GetParam().port == 0) {
    EXPECT_EQ(console.keyboard.keysLeft(), 0U) << "the question was not asked again";
    EXPECT_EQ(port.portNumber, 2);
  } else {
    EXPECT_EQ(console.keyboard.keysLeft(), 2U) << "the answer did not select a port";
    EXPECT_EQ(port.portNumber, GetParam().port);
  }
}

// 1.00000001 rounds to 1 in single precision, where the next value above 1 is about 1.00000012.
// 1E39 lies beyond the largest float, about 3.4E38, and 1E400 beyond a double as well.
INSTANTIATE_TEST_SUITE_P(Answers, ComPortAnswer,
                         ::testing::Values(PortAnswer{"1", 1}, PortAnswer{"2", 2}, PortAnswer{"01", 1},
                                           PortAnswer{"2.0", 2}, PortAnswer{"1.00000001", 1},
                                           PortAnswer{"1.5", 0}, PortAnswer{"0", 0}, PortAnswer{"3", 0},
                                           PortAnswer{"-1", 0}, PortAnswer{"", 0}, PortAnswer{"abc", 0},
                                           PortAnswer{"1E39", 0}, PortAnswer{"-1E39", 0},
                                           PortAnswer{"1000000000000000000000000000000000000000000000", 0},
                                           PortAnswer{"1E400", 0}, PortAnswer{"2abc", 2}),
                         [](const auto& info) {
                           // Test names must be unique and hold only letters, digits and
                           // underscores; the index keeps them apart, and the empty answer becomes
                           // "Answer9_".
                           std::string name = "Answer" + std::to_string(info.index) + "_";
                           for (char c : std::string(info.param.answer)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST(ComPortQuestion, AsksOnRowFourWithTheCursorBehindThePrompt) {
  WatchedConsole console;
  // Text in row 12 gives the check of blank rows 5 to 22 something to catch.
  console.screen.moveCursor(12, 1);
  console.screen.writeText("left over from the screen before");
  console.keyboard.enter("7");
  console.keyboard.enter("1");

  const SerialPort port = askComPort(console.watched);

  EXPECT_EQ(port.portNumber, 1);
  ASSERT_EQ(console.atKey.size(), 4U);  // "7", Enter, "1", Enter
  // Copies 0 and 2 precede the first key of each answer; 1 and 3 precede Enter.
  for (std::size_t first : {std::size_t{0}, std::size_t{2}}) {
    const ScreenConsole& shown = console.atKey[first];
    EXPECT_EQ(shown.cursorRow(), 4);
    EXPECT_EQ(shown.cursorColumn(), 66);
    EXPECT_EQ(fullRow(shown, 4), portPrompt + std::string(15, ' '));
    for (int row = 5; row <= 22; ++row) EXPECT_EQ(rowText(shown, row), "") << "row " << row;
    EXPECT_EQ(shown.cell(4, 2).foreground, 7);
    EXPECT_EQ(shown.cell(4, 2).background, 0);
  }
  // The wrong answer is blanked away before the question is drawn again.
  EXPECT_EQ(console.atKey[2].cell(4, 66).code, ' ');
  EXPECT_EQ(fullRow(console.screen, 1).substr(0, 29), "KZ-417 NMEA Sentence Download");
  EXPECT_EQ(fullRow(console.screen, 25).substr(0, 20), "Enter 'QUIT' to exit");
}

TEST(ComPortQuestion, ShowsWhyTheLastChoiceFailedEachTimeItAsks) {
  WatchedConsole console;
  // A wrong answer first, so that the message must also survive a second asking.
  console.keyboard.enter("5");
  console.keyboard.enter("2");
  LinkFault fault(LinkFaultKind::NoPermission, "/dev/ttyUSB0", 1, 13, "Permission denied");
  fault.group = "dialout";

  const SerialPort port = askComPort(console.watched, fault);

  EXPECT_EQ(port.portNumber, 2);
  for (std::size_t first : {std::size_t{0}, std::size_t{2}}) {
    const ScreenConsole& shown = console.atKey[first];
    EXPECT_EQ(shown.cursorRow(), 4);
    EXPECT_EQ(shown.cursorColumn(), 66);
    EXPECT_EQ(fullRow(shown, 4).substr(0, 65), portPrompt);
    EXPECT_EQ(rowText(shown, 5), "");
    EXPECT_EQ(rowText(shown, 6), " Cannot open /dev/ttyUSB0 (Permission denied). The user needs to be in the");
    EXPECT_EQ(rowText(shown, 7), " dialout group: sudo usermod -aG dialout \"$USER\", then log out and in again.");
    EXPECT_EQ(rowText(shown, 8), "");
    for (int row = 9; row <= 24; ++row) EXPECT_EQ(rowText(shown, row), "") << "row " << row;
    EXPECT_EQ(rowText(shown, 2), "");
    EXPECT_EQ(shown.foreground(), 7);
  }
}

}  // namespace
}  // namespace kz417
