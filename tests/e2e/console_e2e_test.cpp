// The real program in a pseudo-terminal: what the operator sees and types,
// and the terminal as it is left at every end.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "e2e/terminal_session.h"

namespace kz417::testing {
namespace {

const std::string titleBar = "KZ-417 NMEA Sentence Download" + std::string(40, ' ') + "Version 1.0";
const std::string introductionPrompt = " Press <ENTER> to continue:";  // its trailing blank is trimmed

std::string statusBar(const std::string& notice) {
  std::string bar = "Enter 'QUIT' to exit" + std::string(31, ' ') + notice;
  bar.erase(bar.find_last_not_of(' ') + 1);
  return bar;
}

// The terminal as it was before the program started: settings, main screen,
// visible block cursor, cursor keys back in normal mode.
void expectTerminalAsFound(TerminalSession& session) {
  EXPECT_TRUE(sameTermios(session.initialTermios(), session.currentTermios()))
      << "before: " << describeTermios(session.initialTermios())
      << "\nafter:  " << describeTermios(session.currentTermios());
  EXPECT_FALSE(session.altScreen());
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_EQ(session.cursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);
  EXPECT_EQ(session.bytesForKey(VTERM_KEY_UP), "\x1b[A");
}

class ConsoleSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.waitForText(10, introductionPrompt)) << session.screenDump();
  }
  TerminalSession session;
};

TEST_F(ConsoleSession, FrameBarsAreWhiteOnBlueOnTheAlternateScreen) {
  ASSERT_TRUE(session.waitForRow(25, statusBar("COM1 ttyS0  COM2 ttyS1"))) << session.screenDump();
  EXPECT_EQ(session.rowText(1), titleBar);
  EXPECT_TRUE(session.altScreen());
  for (int row : {1, 25}) {
    for (int column = 1; column <= 80; ++column) {
      const ScreenCell cell = session.cell(row, column);
      ASSERT_EQ(cell.foreground, ansiIndexOfPcColour(15)) << "row " << row << " column " << column;
      ASSERT_EQ(cell.background, ansiIndexOfPcColour(1)) << "row " << row << " column " << column;
      ASSERT_FALSE(cell.bold);
      ASSERT_FALSE(cell.blink);
    }
  }
  EXPECT_EQ(session.rowText(2), "");
  EXPECT_EQ(session.rowText(24), "");
  const ScreenCell prompt = session.cell(10, 2);
  EXPECT_EQ(prompt.text, "P");
  EXPECT_EQ(prompt.foreground, ansiIndexOfPcColour(7));
  EXPECT_EQ(prompt.background, ansiIndexOfPcColour(0));
}

TEST(ConsoleStart, StatusBarNamesTheChosenDevices) {
  SessionOptions options;
  options.arguments = {"--com1", "/dev/ttyUSB1", "--com2", "/dev/serial/by-id/usb-x"};
  TerminalSession session(options);
  EXPECT_TRUE(session.waitForRow(25, statusBar("COM1 ttyUSB1  COM2 usb-x"))) << session.screenDump();
}

TEST(ConsoleStart, BiggerTerminalShowsTheScreenAtTheTopLeft) {
  SessionOptions options;
  options.rows = 30;
  options.columns = 100;
  TerminalSession session(options);
  ASSERT_TRUE(session.waitForText(10, introductionPrompt)) << session.screenDump();
  EXPECT_EQ(session.rowText(1), titleBar);
  EXPECT_TRUE(session.waitForRow(25, statusBar("COM1 ttyS0  COM2 ttyS1")));
  EXPECT_EQ(session.rowText(26), "");
}

TEST_F(ConsoleSession, TypedCharactersAreEchoedBehindThePrompt) {
  session.typeText(U"ab\u00e9");  // é is CP437 130 and shows as itself
  EXPECT_TRUE(session.waitForRow(10, introductionPrompt + " ab\u00e9")) << session.screenDump();
}

TEST_F(ConsoleSession, QuitLeavesTheTerminalAsFound) {
  session.typeText("quit");
  session.press(VTERM_KEY_ENTER);
  EXPECT_EQ(session.waitForExit(), 0);
  expectTerminalAsFound(session);
}

struct SignalCase {
  int signal;
  const char* name;
};

class TerminatingSignal : public ConsoleSession, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(TerminatingSignal, EndsWith128PlusSignalAndRestoresTheTerminal) {
  session.typeText("12");
  ASSERT_TRUE(session.waitForText(10, introductionPrompt + " 12"));
  session.sendSignal(GetParam().signal);
  EXPECT_EQ(session.waitForExit(), 128 + GetParam().signal);
  expectTerminalAsFound(session);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminatingSignal,
                         ::testing::Values(SignalCase{SIGTERM, "SIGTERM"}, SignalCase{SIGHUP, "SIGHUP"},
                                           SignalCase{SIGINT, "SIGINT"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleSession, ShrunkTerminalShowsANoticeAndGrownAgainTheWholeScreen) {
  session.typeText("ab");
  ASSERT_TRUE(session.waitForText(10, introductionPrompt + " ab"));
  session.resize(20, 70);
  EXPECT_TRUE(session.waitForText(1, "80 x 25")) << session.screenDump();
  EXPECT_EQ(session.rowText(10), "");
  session.typeText("c");  // typed while too small: kept in the answer
  session.settle(100ms);
  session.resize(25, 80);
  EXPECT_TRUE(session.waitForRow(10, introductionPrompt + " abc")) << session.screenDump();
  EXPECT_EQ(session.rowText(1), titleBar);
  EXPECT_EQ(session.rowText(25), statusBar("COM1 ttyS0  COM2 ttyS1"));
}

struct TooSmallCase {
  int rows;
  int columns;
};

class TooSmallTerminal : public ::testing::TestWithParam<TooSmallCase> {};

TEST_P(TooSmallTerminal, IsRefusedWithOneLineAndStatus1) {
  SessionOptions options;
  options.rows = GetParam().rows;
  options.columns = GetParam().columns;
  options.stderrToPipe = true;
  TerminalSession session(options);
  EXPECT_EQ(session.waitForExit(), 1);
  const std::string message = session.stderrText();
  EXPECT_NE(message.find("80 columns by 25 rows"), std::string::npos) << message;
  EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
  EXPECT_EQ(session.output(), "") << "nothing is drawn";
  expectTerminalAsFound(session);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TooSmallTerminal,
                         ::testing::Values(TooSmallCase{25, 79}, TooSmallCase{24, 80}, TooSmallCase{10, 40}));

TEST(ConsoleStart, StandardInputNotATerminalIsRefused) {
  SessionOptions options;
  options.stdinFromDevNull = true;
  options.stderrToPipe = true;
  TerminalSession session(options);
  EXPECT_EQ(session.waitForExit(), 1);
  EXPECT_NE(session.stderrText().find("standard input is not a terminal"), std::string::npos)
      << session.stderrText();
  EXPECT_EQ(session.output(), "");
}

TEST(ConsoleStart, HelpPrintsTheUsageAndDrawsNoScreen) {
  SessionOptions options;
  options.arguments = {"--help"};
  TerminalSession session(options);
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_NE(session.output().find("--com1 DEVICE"), std::string::npos) << session.output();
  EXPECT_FALSE(session.altScreen());
}

TEST(ConsoleStart, UnknownOptionEndsWithStatus2) {
  SessionOptions options;
  options.arguments = {"--colour"};
  options.stderrToPipe = true;
  TerminalSession session(options);
  EXPECT_EQ(session.waitForExit(), 2);
  EXPECT_NE(session.stderrText().find("'--colour'"), std::string::npos) << session.stderrText();
  EXPECT_EQ(session.output(), "");
}

}  // namespace
}  // namespace kz417::testing
