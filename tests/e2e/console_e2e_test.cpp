// The real program in a pseudo-terminal: what the operator sees and types,
// and the terminal as it is left at every end.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <string>

#include "e2e/device_line.h"
#include "e2e/run_steps.h"
#include "e2e/terminal_session.h"

namespace kz417::testing {
namespace {

// 29 characters, 40 blanks and 11 characters make up the full 80 columns.
const std::string titleBar = "KZ-417 NMEA Sentence Download" + std::string(40, ' ') + "Version 1.0";
const std::string introductionPrompt = " Press <ENTER> to continue:";  // its trailing blank is trimmed

// The fixed text takes 20 columns and the gap 31, so the notice begins in column 52. Trailing
// blanks go because rows are compared without them; an empty notice leaves just the 20 characters.
std::string statusBar(const std::string& notice) {
  std::string bar = "Enter 'QUIT' to exit" + std::string(31, ' ') + notice;
  bar.erase(bar.find_last_not_of(' ') + 1);
  return bar;
}

// The terminal as it was before the program started: settings, main screen,
// visible cursor, and here also its block shape and the cursor keys back in
// normal mode.
void expectTerminalFullyAsFound(TerminalSession& session) {
  expectTerminalAsFound(session);
  EXPECT_EQ(session.cursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);
  // In normal mode the Up key sends ESC [ A; had the program left application mode on, it would
  // send ESC O A.
  EXPECT_EQ(session.bytesForKey(VTERM_KEY_UP), "\x1b[A");
}

// COM1 and COM2 as the status bar names them: a pseudo-terminal keeps its "pts/".
std::string portNotice(const DeviceLine& com1, const DeviceLine& com2) {
  // Dropping the five characters of "/dev/" turns "/dev/pts/3" into "pts/3", giving for example
  // "COM1 pts/3  COM2 pts/4".
  return "COM1 " + com1.path().substr(5) + "  COM2 " + com2.path().substr(5);
}

SessionOptions withDevices(const DeviceLine& com1, const DeviceLine& com2) {
  SessionOptions options;
  options.arguments = {"--com1", com1.path(), "--com2", com2.path()};
  return options;
}

// The tool with a device of its own for each port, so that what it shows
// does not depend on the serial ports of this machine.
class ConsoleSession : public ::testing::Test {
 protected:
  // No test of this fixture types before the prompt stands, so its keys meet a program that is
  // ready for them. A failure here skips the test body.
  void SetUp() override {
    ASSERT_TRUE(session.waitForText(10, introductionPrompt)) << session.screenDump();
  }
  std::string ports() const { return portNotice(com1, com2); }
  // Both devices must be declared before the session: its initializer reads their paths, and as
  // members are destroyed in reverse order the session goes before the devices it uses.
  DeviceLine com1;
  DeviceLine com2;
  TerminalSession session{withDevices(com1, com2)};
};

TEST_F(ConsoleSession, FrameBarsAreWhiteOnBlueOnTheAlternateScreen) {
  ASSERT_TRUE(session.waitForScreen(
      ScreenState{}
          .row(1, titleBar)
          .row(2, "")
          .row(6, " A connection diagram between the computer and KZ417 is provided in the KZ417")
          .row(8, " formats can be found on the Internet.")
          .row(24, "")
          .row(25, statusBar(ports()))));
  EXPECT_TRUE(session.altScreen());
  // Every column is looked at, blanks included, because the text comparison above cannot tell
  // whether the bar's colour reaches the edge. ASSERT stops at the first wrong cell instead of
  // reporting up to 160 of them.
  for (int row : {1, 25}) {
    for (int column = 1; column <= 80; ++column) {
      const ScreenCell cell = session.cell(row, column);
      // The expected colours are written as PC attribute numbers and have to be converted, since
      // the two orders differ: blue is 1 on the PC but 4 in ANSI.
      ASSERT_EQ(cell.foreground, ansiIndexOfPcColour(15)) << "row " << row << " column " << column;
      ASSERT_EQ(cell.background, ansiIndexOfPcColour(1)) << "row " << row << " column " << column;
      ASSERT_FALSE(cell.bold);
      ASSERT_FALSE(cell.blink);
    }
  }
  // Column 1 holds the prompt's leading blank, so its first letter stands in column 2.
  const ScreenCell prompt = session.cell(10, 2);
  EXPECT_EQ(prompt.text, "P");
  EXPECT_EQ(prompt.foreground, ansiIndexOfPcColour(7));
  EXPECT_EQ(prompt.background, ansiIndexOfPcColour(0));
}

// Two adapters named by by-id names that begin alike are told apart by
// the devices they lead to.
TEST(ConsoleStart, StatusBarNamesTheChosenDevices) {
  TempDirectory directory;
  DeviceLine ftdi;
  DeviceLine prolific;
  const std::string first = directory.path() + "/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  const std::string second = directory.path() + "/usb-FTDI_FT232R_USB_UART_B71093CQ-if00-port0";
  ASSERT_EQ(symlink(ftdi.path().c_str(), first.c_str()), 0);
  ASSERT_EQ(symlink(prolific.path().c_str(), second.c_str()), 0);
  SessionOptions options;
  options.arguments = {"--com1", first, "--com2", second};
  TerminalSession session(options);
  // The links are what the program is given, but the expected notice is built from the
  // pseudo-terminals behind them, so a bar made from the link names would not match.
  EXPECT_TRUE(session.waitForRow(25, statusBar(portNotice(ftdi, prolific)))) << session.screenDump();
  // The notice ends well before column 80: the bar must be coloured behind its text too.
  EXPECT_EQ(session.cell(25, 80).background, ansiIndexOfPcColour(1));
}

TEST(ConsoleStart, BiggerTerminalShowsTheScreenAtTheTopLeft) {
  DeviceLine com1;
  DeviceLine com2;
  SessionOptions options = withDevices(com1, com2);
  // Five rows and twenty columns more than the screen needs. The status bar must stay in row 25
  // with row 26 empty, not move to the terminal's last row.
  options.rows = 30;
  options.columns = 100;
  TerminalSession session(options);
  EXPECT_TRUE(session.waitForScreen(ScreenState{}
                                        .row(1, titleBar)
                                        .holding(10, introductionPrompt)
                                        .row(25, statusBar(portNotice(com1, com2)))
                                        .row(26, "")));
}

TEST(ConsoleStart, EightColourTerminalShowsBrightWhiteAsBold) {
  SessionOptions options;
  // The screen description knows eight colours only, so bright white, PC colour 15, has to come
  // out as white, 7, with bold. The prompt in plain white must stay without bold, or the two could
  // not be told apart.
  options.term = "screen";
  TerminalSession session(options);
  ASSERT_TRUE(session.waitForScreen(ScreenState{}.row(1, titleBar).holding(10, introductionPrompt)));
  const ScreenCell bar = session.cell(1, 1);
  EXPECT_EQ(bar.foreground, ansiIndexOfPcColour(7));
  EXPECT_TRUE(bar.bold);
  EXPECT_EQ(bar.background, ansiIndexOfPcColour(1));
  EXPECT_FALSE(session.cell(10, 2).bold);
}

TEST(ConsoleStart, LocaleWithoutUtf8ShowsGlyphsItCannotWriteAsQuestionMarks) {
  SessionOptions options;
  // The C locale has no way to write the smiling face, so a single question mark takes its column;
  // the b typed after it shows that the line goes on normally.
  options.ctype = "C";
  TerminalSession session(options);
  ASSERT_TRUE(session.waitForText(10, introductionPrompt)) << session.screenDump();
  session.ctrl('a');  // code 1, the smiling face
  session.typeText("b");
  EXPECT_TRUE(session.waitForText(10, introductionPrompt + " ?b")) << session.screenDump();
}

TEST_F(ConsoleSession, TypedCharactersAreEchoedBehindThePrompt) {
  session.typeText(U"ab\u00e9");  // é is CP437 130 and shows as itself
  EXPECT_TRUE(session.waitForRow(10, introductionPrompt + " ab\u00e9")) << session.screenDump();
}

// The answer typed behind the introduction prompt, which ends in column 28.
std::string answerRow(const std::string& answer) {
  // With an empty answer the joining blank is trimmed as well, which leaves the bare prompt, just
  // as a row read from the screen has no trailing blanks.
  std::string row = introductionPrompt + " " + answer;
  return row.erase(row.find_last_not_of(' ') + 1);
}
// The prompt's 27 visible characters and its trimmed blank fill columns 1 to 28. An edit position
// counts from 0, so position 13 is column 42.
constexpr int answerColumn = 29;

TEST_F(ConsoleSession, EditingKeysAsTheTerminalSendsThem) {
  // The steps share one session and each starts from the line, position and insert state the one
  // before it left, so none can be moved or taken out alone.
  struct Step {
    const char* what;
    std::function<void(TerminalSession&)> keys;
    std::string line;  // the answer shown
    int position;      // edit position in the answer
    int shape;         // cursor shape: underline overwrites, block inserts
  };
  const int underline = VTERM_PROP_CURSORSHAPE_UNDERLINE;
  const int block = VTERM_PROP_CURSORSHAPE_BLOCK;
  // Ctrl-Left goes from 13 to the start of "three" at 8, and Ctrl-End cuts there, keeping the
  // blank behind "two" that the trimmed row does not show. Del takes one character, the inserted o
  // gives it back, and Tab at 1 adds seven blanks to reach 8. The line is then 8 + 7 = 15 long,
  // which is why End lands on 15 although only 14 characters are visible. Ctrl-Right also ends
  // insert mode, as the underline shape shows.
  const Step steps[] = {
      {"typed", [](auto& s) { s.typeText("one two three"); }, "one two three", 13, underline},
      {"Ctrl-Left", [](auto& s) { s.press(VTERM_KEY_LEFT, VTERM_MOD_CTRL); }, "one two three", 8, underline},
      {"Ctrl-End", [](auto& s) { s.press(VTERM_KEY_END, VTERM_MOD_CTRL); }, "one two", 8, underline},
      {"Home", [](auto& s) { s.press(VTERM_KEY_HOME); }, "one two", 0, underline},
      {"Del", [](auto& s) { s.press(VTERM_KEY_DEL); }, "ne two", 0, underline},
      {"Ins", [](auto& s) { s.press(VTERM_KEY_INS); }, "ne two", 0, block},
      {"o inserted", [](auto& s) { s.typeText("o"); }, "one two", 1, block},
      {"Tab inserts blanks to 8", [](auto& s) { s.press(VTERM_KEY_TAB); }, "o       ne two", 8, block},
      {"Ctrl-Right", [](auto& s) { s.press(VTERM_KEY_RIGHT, VTERM_MOD_CTRL); }, "o       ne two", 11, underline},
      {"T overwrites", [](auto& s) { s.typeText("T"); }, "o       ne Two", 12, underline},
      {"End", [](auto& s) { s.press(VTERM_KEY_END); }, "o       ne Two", 15, underline},
      {"Left", [](auto& s) { s.press(VTERM_KEY_LEFT); }, "o       ne Two", 14, underline},
      {"Backspace", [](auto& s) { s.press(VTERM_KEY_BACKSPACE); }, "o       ne Tw", 13, underline},
      {"Ctrl-J is ignored", [](auto& s) { s.ctrl('j'); }, "o       ne Tw", 13, underline},
      {"Esc clears the line", [](auto& s) { s.press(VTERM_KEY_ESCAPE); }, "", 0, underline},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.keys(session);
    const int column = answerColumn + step.position;
    const ScreenState expected = ScreenState{}.row(10, answerRow(step.line)).cursor(10, column);
    // Text, cursor position and shape may arrive in separate pieces of output, so they are awaited
    // together; checking the shape right after the text could see the old one.
    ASSERT_TRUE(session.waitFor([&] {
      return session.differencesFrom(expected).empty() && session.cursorShape() == step.shape;
    })) << session.differencesFrom(expected) << session.screenDump() << "shape " << session.cursorShape()
        << ", expected " << step.shape;
    EXPECT_TRUE(session.cursorVisible());
  }
  // Enter (13, not Ctrl-J's 10) ends the answer: the instructions follow.
  session.press(VTERM_KEY_ENTER);
  EXPECT_TRUE(session.waitForText(4, "a)  Place the KZ-417 into programming mode")) << session.screenDump();
}

// A terminal description without names for the Ctrl keys (screen's), and a
// terminal that sends the VT220 Home and End whatever TERM says (xterm's
// description names other sequences for them).
TEST(ConsoleKeys, CommonSequencesTheDescriptionDoesNotNameStillWork) {
  for (const char* term : {"screen", "xterm-256color"}) {
    SCOPED_TRACE(term);
    SessionOptions options;
    options.term = term;
    TerminalSession session(options);
    ASSERT_TRUE(session.waitForText(10, introductionPrompt)) << session.screenDump();
    session.typeText("one two");
    const ScreenState typed = ScreenState{}.row(10, answerRow("one two"));
    // The sequences are sent as raw bytes, because the key functions would leave the choice of
    // bytes to the emulated terminal. The cursor is expected at the start of "two", column 33,
    // then at 29 and, behind the seven characters, at 36.
    session.type("\x1b[1;5D");  // Ctrl-Left
    EXPECT_TRUE(session.waitForScreen(ScreenState{typed}.cursor(10, answerColumn + 4)));
    session.type("\x1b[1~");  // Home
    EXPECT_TRUE(session.waitForScreen(ScreenState{typed}.cursor(10, answerColumn)));
    session.type("\x1b[4~");  // End
    EXPECT_TRUE(session.waitForScreen(ScreenState{typed}.cursor(10, answerColumn + 7)));
    // A sequence that was not recognised could still leave the cursor where it is expected; a
    // silent bell shows that none was refused on the way.
    EXPECT_EQ(session.bellCount(), 0);
  }
}

TEST_F(ConsoleSession, FlowControlAndSignalKeysAreTypedAsGlyphs) {
  // Ctrl-S, Ctrl-Q, Ctrl-Z and Ctrl-V are characters with PC glyphs; the
  // Right arrow's twin Ctrl-backslash adds a blank at the end.
  session.ctrl('s');
  session.ctrl('q');
  session.ctrl('z');
  session.ctrl('v');
  session.ctrl('\\');
  session.typeText("x");
  // The codes are 19, 17, 26 and 22 in the order typed, and each shows its CP437 glyph. The blank
  // before the x comes from Ctrl-backslash acting as Right at the end of the line.
  EXPECT_TRUE(session.waitForRow(10, answerRow("\u203C\u25C4\u2192\u25AC x"))) << session.screenDump();
  // With the terminal's usual signal keys in force, Ctrl-Z would have stopped the program and
  // Ctrl-backslash would have sent it SIGQUIT.
  EXPECT_TRUE(session.running());
}

TEST_F(ConsoleSession, KeysWithoutAFunctionBeepAndChangeNothing) {
  session.typeText("ab");
  ASSERT_TRUE(session.waitForRow(10, answerRow("ab")));
  struct Case {
    const char* what;
    std::function<void(TerminalSession&)> keys;
  };
  const Case cases[] = {
      {"Up", [](auto& s) { s.press(VTERM_KEY_UP); }},
      {"Page Down", [](auto& s) { s.press(VTERM_KEY_PAGEDOWN); }},
      {"Ctrl-Home", [](auto& s) { s.press(VTERM_KEY_HOME, VTERM_MOD_CTRL); }},
      {"Alt-x", [](auto& s) { s.typeText(U"x", VTERM_MOD_ALT); }},
      {"Alt-Left", [](auto& s) { s.press(VTERM_KEY_LEFT, VTERM_MOD_ALT); }},
      {"euro sign, not in the code page", [](auto& s) { s.typeText(U"\u20AC"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The bell is counted afresh for each case and must ring exactly once more. Waiting for it
    // also shows that the key has been handled; without that, the checks of row and cursor would
    // pass before the key had arrived.
    const int bells = session.bellCount();
    c.keys(session);
    EXPECT_TRUE(session.waitFor([&] { return session.bellCount() == bells + 1; })) << session.bellCount();
    EXPECT_EQ(session.rowText(10), answerRow("ab"));
    EXPECT_EQ(session.cursorColumn(), answerColumn + 2);
  }
  // A change that came after its bell would have escaped the checks in the loop, so the row is
  // read once more when the output has had time to finish.
  session.settle(100ms);
  EXPECT_EQ(session.rowText(10), answerRow("ab"));
}

TEST_F(ConsoleSession, CtrlCShowsBreakAndEndsAfterAKey) {
  session.typeText("ab");
  ASSERT_TRUE(session.waitForRow(10, answerRow("ab")));
  session.ctrl('c');
  ASSERT_TRUE(session.waitForRow(10, answerRow("ab*Break*"))) << session.screenDump();
  ASSERT_TRUE(session.waitForRow(11, "Hit any key to return to system")) << session.screenDump();
  // The pause gives a program that ends by itself time to do so; only then does still running mean
  // that it waits for the key.
  session.settle(100ms);
  EXPECT_TRUE(session.running()) << "waits for a key";
  session.typeText("x");
  // A typed Ctrl-C is a key to the program and ends it in an orderly way with 0, unlike a SIGINT
  // sent from outside, which ends it with 130.
  EXPECT_EQ(session.waitForExit(), 0);
  expectTerminalFullyAsFound(session);
}

TEST_F(ConsoleSession, AKeyRedrawsOnlyWhatChanged) {
  // The whole first screen is in, its last cursor move included.
  ASSERT_TRUE(session.waitForScreen(ScreenState{}
                                        .row(1, titleBar)
                                        .row(10, introductionPrompt)
                                        .row(25, statusBar(ports()))
                                        .cursor(10, answerColumn)));
  // Bytes of the first screen that came late would be counted as the key's, so the output has to
  // be quiet before its size is taken.
  session.settle(100ms);
  const std::size_t before = session.output().size();
  session.typeText("a");
  ASSERT_TRUE(session.waitForScreen(ScreenState{}.row(10, answerRow("a")).cursor(10, answerColumn + 1)));
  // Long enough for a redraw of the whole screen to have come, were there one.
  session.settle(200ms);
  // One cell and the cursor, not the 2000 cells of the screen.
  EXPECT_LT(session.output().size() - before, 100u) << session.output().substr(before);
}

TEST_F(ConsoleSession, QuitLeavesTheTerminalAsFound) {
  session.typeText("quit");
  session.press(VTERM_KEY_ENTER);
  EXPECT_EQ(session.waitForExit(), 0);
  expectTerminalFullyAsFound(session);
}

struct SignalCase {
  int signal;
  const char* name;
};

// Taking over the fixture gives each signal a program, terminal and pair of devices of its own.
class TerminatingSignal : public ConsoleSession, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(TerminatingSignal, EndsWith128PlusSignalAndRestoresTheTerminal) {
  session.typeText("12");
  ASSERT_TRUE(session.waitForText(10, introductionPrompt + " 12"));
  session.sendSignal(GetParam().signal);
  // SIGTERM gives 143, SIGHUP 129 and SIGINT 130. A program killed by the signal would give a
  // negative number instead, and would have had no chance to restore the terminal.
  EXPECT_EQ(session.waitForExit(), 128 + GetParam().signal);
  expectTerminalFullyAsFound(session);
}

// The last argument names each test after its signal, so that a failure reads SIGHUP and not an
// index.
INSTANTIATE_TEST_SUITE_P(Signals, TerminatingSignal,
                         ::testing::Values(SignalCase{SIGTERM, "SIGTERM"}, SignalCase{SIGHUP, "SIGHUP"},
                                           SignalCase{SIGINT, "SIGINT"}),
                         [](const auto& info) { return std::string(info.param.name); });

// What was typed before the terminal shrank stays; what is typed while the
// screen cannot be shown was typed blind and is no answer: it only beeps.
TEST_F(ConsoleSession, ShrunkTerminalShowsANoticeTakesNoKeysAndGrownAgainTheWholeScreen) {
  session.typeText("ab");
  ASSERT_TRUE(session.waitForText(10, introductionPrompt + " ab"));
  // Rows come first: 20 by 70 is too small both ways.
  session.resize(20, 70);
  EXPECT_TRUE(session.waitForScreen(ScreenState{}.holding(1, "80 x 25").row(10, "")));
  const int bells = session.bellCount();
  session.typeText("c");
  session.press(VTERM_KEY_ENTER);
  // Two keys, two bells. Waiting for both before growing the terminal makes sure that they were
  // read while the notice was up, not after it.
  ASSERT_TRUE(session.waitFor([&] { return session.bellCount() == bells + 2; })) << session.bellCount();
  session.resize(25, 80);
  EXPECT_TRUE(session.waitForScreen(ScreenState{}
                                        .row(1, titleBar)
                                        .row(10, introductionPrompt + " ab")
                                        .row(25, statusBar(ports()))
                                        .cursor(10, answerColumn + 2)));
  // The d must follow "ab" directly: a c kept back would stand between them, and an Enter kept
  // back would have left this screen.
  session.typeText("d");
  EXPECT_TRUE(session.waitForScreen(ScreenState{}.row(10, introductionPrompt + " abd").cursor(10, answerColumn + 3)));
}

TEST_F(ConsoleSession, ClosedTerminalWindowEndsTheRunAsAHangUp) {
  session.hangUp();
  // 128 + 1 = 129. The terminal is gone by now, so its settings and screen are not checked as in
  // the other endings.
  EXPECT_EQ(session.waitForExit(), 128 + SIGHUP);
}

TEST(ConsoleSignals, SigtermDuringADownloadCutsItShortAndRestoresTheTerminal) {
  SessionOptions options;
  options.arguments = {"--simulate"};
  TerminalSession session(options);
  ASSERT_TRUE(session.waitForText(10, introductionPrompt)) << session.screenDump();
  // Sends one answer and waits for text that only the next step shows, so that no answer is typed
  // ahead into the wrong question. A failed ASSERT leaves this lambda only, not the test around
  // it.
  const auto answer = [&](std::string_view text, int nextRow, std::string_view nextText) {
    session.typeText(text);
    session.press(VTERM_KEY_ENTER);
    ASSERT_TRUE(session.waitForText(nextRow, nextText)) << session.screenDump();
  };
  // The two empty answers pass the introduction and the instructions; the others fill in port,
  // memory location, address field and comma count. Y starts the simulated download, and its
  // message must be up before the signal is sent.
  answer("", 19, "c)  Press <ENTER> to continue:");
  answer("", 4, "Enter the COM port number");
  answer("1", 5, "Enter the memory location number");
  answer("1", 12, "Enter the address field:");
  answer("INBOD", 8, "Commas to count in:");
  answer("1", 22, "Ready to transmit");
  answer("Y", 22, "Downloading sentence, please wait...");
  // Ten frames take about two seconds: the signal comes well inside them.
  session.sendSignal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), 128 + SIGTERM);
  // The exit status alone would also fit a program that finished the download first and obeyed the
  // signal afterwards; the question that follows a download must never have been written.
  EXPECT_EQ(session.output().find("Did the display"), std::string::npos) << "the download ran to its end";
  expectTerminalFullyAsFound(session);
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
  // A pipe of its own keeps the message apart from what the terminal receives, so the empty output
  // below proves that nothing was drawn there.
  options.stderrToPipe = true;
  TerminalSession session(options);
  EXPECT_EQ(session.waitForExit(), 2);
  EXPECT_NE(session.stderrText().find("'--colour'"), std::string::npos) << session.stderrText();
  EXPECT_EQ(session.output(), "");
}

}  // namespace
}  // namespace kz417::testing
