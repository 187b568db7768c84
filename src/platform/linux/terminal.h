#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen_console.h"
#include "console/cp437.h"
#include "platform/tool_platform.h"

struct screen;  // curses' SCREEN

namespace kz417 {

// How one cell of the model is drawn: curses colour numbers and attributes.
struct CursesStyle {
  int foreground;  // curses colour number
  int background;  // curses colour number, 0 to 7
  bool bold;       // bright foreground on a terminal with only 8 colours
  bool blink;
  bool operator==(const CursesStyle&) const = default;
};

// The PC text palette is not curses' order (PC 1 is blue, curses 1 red):
// map explicitly. Bright foregrounds (8 to 15) are the terminal's bright
// colours where it has 16 or more, bold otherwise; 16 to 31 blink; the
// backgrounds 8 to 15 show as 0 to 7.
CursesStyle cursesStyle(int pcForeground, int pcBackground, int terminalColours);

// A key that curses decoded (wget_wch answered KEY_CODE_YES). Codes of the
// terminal's extended key names (Ctrl-arrows and the like) come in
// extendedKeys, resolved at run time.
Key keyFromCursesCode(int code, const std::map<int, Key>& extendedKeys);

// A control sequence (ESC [ parameters final, or ESC O final with none)
// that terminfo did not decode: its key by the table the live view's keys
// are read with too (terminal_keys.h), alone or with Ctrl; any other is
// Unknown.
Key keyFromUndecodedSequence(std::string_view parameters, char final);

// The Linux terminal as the operator's display and keyboard (ncursesw on the
// alternate screen of the controlling terminal, whatever standard input and
// output are). One per process; the destructor leaves the terminal as it was
// found.
class CursesTerminal : public OperatorTerminal {
 public:
  // Why this process cannot use its controlling terminal (none, TERM not
  // set or not known, no cursor addressing, smaller than 80 x 25); nothing
  // when it can. Draws nothing.
  static std::optional<std::string> unusableReason();

  CursesTerminal();
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  void show(const ScreenConsole& screen) override;
  void beep() override;
  // Waits for a key; every tenth of a second it looks whether a terminating
  // signal came and then ends the run.
  Key nextKey() override;
  void dropTypeahead() override;

  // Where the terminal has a title (its window's or tab's name), what
  // NEW_TITLE gives goes there while a key is awaited, a tenth of a second
  // after it came at most; the screens stay as they are. The terminal's own
  // title comes back at the end where it keeps one.
  void followTitle(std::function<std::optional<std::string>()> newTitle) override;

 private:
  void updateTitle();
  void draw(const ScreenConsole& screen);
  void drawTooSmallNotice();
  bool bigEnough() const;
  void setCursorShape(CursorShape shape);
  short colourPair(int foreground, int background);
  Key afterEscape();

  int terminal_ = -1;  // the controlling terminal, written through terminalOut_
  std::FILE* terminalOut_ = nullptr;
  std::FILE* terminalIn_ = nullptr;  // a second descriptor of it, for curses' input
  ::screen* curses_ = nullptr;
  ScreenConsole shown_;  // what the operator last asked to see
  bool tooSmall_ = false;
  std::map<int, Key> extendedKeys_;
  std::map<int, short> pairs_;  // curses foreground * 256 + background -> pair
  std::array<wchar_t, 256> glyphs_{};
  int colours_ = 0;
  std::optional<CursorShape> cursorShape_;
  bool shapeChanged_ = false;
  std::function<std::optional<std::string>()> newTitle_;
  bool titleChanged_ = false;
};

}  // namespace kz417
