#pragma once

// The real kz417-download in a pseudo-terminal, its output read by libvterm
// as a terminal would show it. Keys are made by libvterm's own keyboard
// encoder, so the bytes are what a terminal sends in the modes the program
// set (application cursor keys and the like).
//
//   TerminalSession session;                       // 80 x 25, no arguments
//   ASSERT_TRUE(session.waitForText(10, "Press <ENTER> to continue:"));
//   session.type("quit");
//   session.press(VTERM_KEY_ENTER);
//   EXPECT_EQ(session.waitForExit(), 0);
//
// Rows and columns count from 1, as on the tool's own screen. Every wait
// polls the pseudo-terminal until its deadline; none sleeps longer.

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/child_process.h"

namespace kz417::testing {

using namespace std::chrono_literals;
using Timeout = std::chrono::milliseconds;

// Long enough for a sanitizer build on a loaded machine; a passing test
// never waits it out.
inline constexpr Timeout defaultTimeout = 10s;

struct SessionOptions {
  int rows = 25;
  int columns = 80;
  std::vector<std::string> arguments;  // after the program name
  // The environment is exactly TERM, LC_CTYPE and PATH (and the sanitizers'
  // options, when set): nothing else leaks in from the test's own.
  std::string term = "xterm-256color";  // empty: TERM not set
  std::string ctype = "C.UTF-8";
  std::vector<std::string> extraEnvironment;  // "NAME=value"
  bool stdinFromDevNull = false;   // standard input not a terminal
  std::string stdoutPath;          // standard output to this file, made anew, not the terminal
  // The pseudo-terminal is the program's standard streams but not its
  // controlling terminal: /dev/tty cannot be opened.
  bool noControllingTerminal = false;
  bool stderrToPipe = false;       // standard error kept apart, see stderrText()
  std::string program;             // empty: the kz417-download under test
};

// One cell as the terminal shows it.
struct ScreenCell {
  std::string text;  // UTF-8; a blank for an empty cell
  // Palette index of the terminal's colours (0 to 255), -1 for the default.
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// What a test expects to see at one moment. The program draws a screen in
// many small writes, so a test waits for all of it in one condition: a row
// or the cursor read as soon as another row shows may still be on its way.
struct ScreenState {
  struct Row {
    int row;
    std::string text;
    bool whole = true;  // the row is exactly the text; false: holds it anywhere
  };
  std::vector<Row> rows;
  std::optional<int> cursorRow;
  std::optional<int> cursorColumn;

  ScreenState& row(int number, std::string text);          // exactly, without trailing blanks
  ScreenState& holding(int number, std::string text);      // anywhere in the row
  ScreenState& cursor(int row, int column);
};

// The terminal's palette index (ANSI order) of a PC text palette colour
// 0 to 15, as the tool should show it on a 256-colour terminal.
int ansiIndexOfPcColour(int pcColour);

class TerminalSession {
 public:
  explicit TerminalSession(SessionOptions options = {});
  ~TerminalSession();  // kills the program if it still runs
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Screen contents. rowText is the row in UTF-8 without trailing blanks.
  std::string rowText(int row);
  ScreenCell cell(int row, int column);
  int cursorRow();
  int cursorColumn();
  bool cursorVisible();
  int cursorShape();  // VTERM_PROP_CURSORSHAPE_* (BLOCK at start)
  bool cursorBlinks();
  bool altScreen();
  int bellCount();  // BEL characters received so far
  const std::string& title() const { return title_; }  // the window title the program set; empty if none
  // The whole screen, one row per line, for failure messages.
  std::string screenDump();

  // Waits until the row holds the text (anywhere in it); false at the deadline.
  bool waitForText(int row, std::string_view text, Timeout timeout = defaultTimeout);
  // Waits until the row, without trailing blanks, is exactly the text.
  bool waitForRow(int row, std::string_view text, Timeout timeout = defaultTimeout);
  bool waitFor(const std::function<bool()>& condition, Timeout timeout = defaultTimeout);
  // Waits until every row and the cursor of the state show at once; at the
  // deadline the failure names what differs, with the screen.
  ::testing::AssertionResult waitForScreen(const ScreenState& expected, Timeout timeout = defaultTimeout);
  // What differs from the state now; empty when nothing does.
  std::string differencesFrom(const ScreenState& expected);
  // Reads what the program wrote for a while (to see that nothing changes).
  void settle(Timeout duration = 200ms);

  // Typing. type() sends the bytes as they stand; typeText() sends each
  // character through the keyboard encoder.
  void type(std::string_view bytes);
  void typeText(std::u32string_view text, VTermModifier modifiers = VTERM_MOD_NONE);
  void typeText(std::string_view asciiText);
  void press(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
  void pressFunctionKey(int number, VTermModifier modifiers = VTERM_MOD_NONE);
  void ctrl(char letter);  // Ctrl-letter as the encoder makes it
  // The bytes the encoder makes for a key now, without sending them.
  std::string bytesForKey(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);

  // The pseudo-terminal changes size (the program gets SIGWINCH).
  void resize(int rows, int columns);
  void sendSignal(int signal);
  // The terminal window closes: the pseudo-terminal's master side goes away
  // (the program gets SIGHUP, its reads and writes fail). Only the exit can
  // be waited for afterwards.
  void hangUp();

  // The exit status (exitStatusOf: 128 + n for a program that exited so
  // after signal n, -n for one killed by it); nothing at the deadline.
  std::optional<int> waitForExit(Timeout timeout = defaultTimeout);
  bool running();
  // Everything the program wrote to standard error (stderrToPipe only).
  std::string stderrText();
  // Everything the program wrote to the terminal, as bytes.
  const std::string& output() const { return output_; }

  // The pseudo-terminal's settings before the program started and now.
  const termios& initialTermios() const { return initialTermios_; }
  termios currentTermios();
  // Sets them as another program on the terminal would (a shell after the
  // program was stopped).
  void setTermios(const termios& settings);

 private:
  bool pump(Timeout timeout);  // reads output; true if any came
  void feed(const char* bytes, std::size_t length);
  void flushKeyboard();
  static int onTermProp(VTermProp prop, VTermValue* value, void* user);
  static int onBell(void* user);
  static void onOutput(const char* bytes, std::size_t length, void* user);

  SessionOptions options_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  int slave_ = -1;  // kept open so the settings outlive the program
  int stderrPipe_ = -1;
  ChildProcess process_;  // keeps the exit status once it has ended
  std::string output_;
  std::string stderr_;
  std::string keyboardBytes_;  // what the encoder made, not yet sent
  termios initialTermios_{};
  bool cursorVisible_ = true;
  bool cursorBlink_ = true;
  int cursorShape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  bool altScreen_ = false;
  int bells_ = 0;
  std::string title_;
};

// Two termios are the same for every field a program may change.
bool sameTermios(const termios& a, const termios& b);
std::string describeTermios(const termios& settings);

}  // namespace kz417::testing
