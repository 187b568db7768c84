#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "console/screen_console.h"
#include "platform/tool_platform.h"

namespace kz417 {

// The Windows console as the operator's display and keyboard: the twin of
// the Linux terminal. The screen is drawn on a screen buffer of its own, so
// the operator's buffer comes back untouched at every end, the way the
// alternate screen does on Linux. Keys come from ReadConsoleInputW with
// processed input off: Ctrl-C and Ctrl-Break are keys. One per process; the
// destructor leaves the console as it was found.
class ConsoleTerminal : public OperatorTerminal {
 public:
  // Why this process cannot use its console (none, or a window smaller than
  // 80 x 25); nothing when it can. Draws nothing. The console is the
  // process's own (CONIN$, CONOUT$), whatever the standard streams lead to.
  static std::optional<std::string> unusableReason();

  ConsoleTerminal();
  ~ConsoleTerminal() override;
  ConsoleTerminal(const ConsoleTerminal&) = delete;
  ConsoleTerminal& operator=(const ConsoleTerminal&) = delete;

  void show(const ScreenConsole& screen) override;
  void beep() override;
  // Waits for a key; every tenth of a second it looks whether the window is
  // closing (the run ends) or changed size (the screen is shown again).
  Key nextKey() override;
  void dropTypeahead() override;
  // The window's title, checked at every look for a key; the old one comes
  // back at the end.
  void followTitle(std::function<std::optional<std::string>()> newTitle) override;

 private:
  struct WindowSize {
    int columnCount = 0;
    int rowCount = 0;
    bool operator==(const WindowSize&) const = default;
  };
  WindowSize windowSize() const;
  void draw(const ScreenConsole& screen);
  void drawTooSmallNotice(WindowSize size);
  void readEvents();
  void updateTitle();
  bool sameBreakPress() const;
  Key noteBreak();

  void* input_ = nullptr;           // the console's input buffer (CONIN$)
  void* operatorBuffer_ = nullptr;  // the screen buffer active at start (CONOUT$)
  void* buffer_ = nullptr;          // the tool's own screen buffer
  unsigned long savedInputMode_ = 0;
  unsigned long savedCursorSize_ = 25;
  bool savedCursorVisible_ = true;
  ScreenConsole shown_;  // what the operator last asked to see
  std::optional<ScreenConsole> drawn_;  // what the buffer holds now
  bool tooSmall_ = false;
  WindowSize lastSize_;
  std::deque<Key> keys_;  // read from the console, not yet handed out
  unsigned long long lastBreak_ = 0;
  std::function<std::optional<std::string>()> newTitle_;
  std::optional<std::wstring> savedTitle_;  // kept when a new title is first shown  // when the last Break was handed out (GetTickCount64)
};

}  // namespace kz417
