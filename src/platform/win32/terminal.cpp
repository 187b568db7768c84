#include "platform/win32/terminal.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "console/cp437.h"
#include "console/program_names.h"
#include "console/run_ended.h"
#include "platform/termination.h"
#include "platform/win32/console_mapping.h"
#include "platform/win32/termination.h"

namespace kz417 {

namespace {

constexpr DWORD keyPollMilliseconds = 100;  // how soon a closing window is seen
// A console whose input or screen went away ends the run as a hang-up does.
constexpr int consoleGoneStatus = 128 + 1;

// Cursor sizes in percent of the cell: the PC's underline and half block.
constexpr DWORD underlineSize = 15;
constexpr DWORD halfBlockSize = 50;

// The signal and the key event of one Ctrl-Break come within this long.
constexpr unsigned long long breakTwinMilliseconds = 250;

std::optional<std::pair<int, int>> visibleSize(HANDLE buffer) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(buffer, &info)) return std::nullopt;
  return std::pair{info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1};
}

// The console itself, whatever the standard streams lead to: the screens go
// there, so standard output can be redirected.
HANDLE openConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

}  // namespace

std::optional<std::string> ConsoleTerminal::unusableReason() {
  const HANDLE output = openConsole(L"CONOUT$");
  const HANDLE input = openConsole(L"CONIN$");
  std::optional<std::pair<int, int>> size;
  if (output != INVALID_HANDLE_VALUE && input != INVALID_HANDLE_VALUE) size = visibleSize(output);
  for (HANDLE handle : {output, input})
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  if (!size)
    return std::string(downloadProgramName) +
           " cannot draw its screens: it has no console. Start it in a Command Prompt, PowerShell or Windows "
           "Terminal window.";
  if (size->second < screenRows || size->first < screenColumns)
    // In short lines, which a window too narrow for the screens shows whole.
    return std::string(downloadProgramName) + " needs a window\nof at least 80 columns by 25 rows;\nthis one has " +
           std::to_string(size->first) + " columns by " + std::to_string(size->second) +
           " rows.\nEnlarge the window and start it again.";
  return std::nullopt;
}

ConsoleTerminal::ConsoleTerminal() {
  input_ = openConsole(L"CONIN$");
  operatorBuffer_ = openConsole(L"CONOUT$");
  DWORD mode = 0;
  if (input_ == INVALID_HANDLE_VALUE || operatorBuffer_ == INVALID_HANDLE_VALUE || !GetConsoleMode(input_, &mode)) {
    for (void** handle : {&input_, &operatorBuffer_}) {
      if (*handle != INVALID_HANDLE_VALUE) CloseHandle(*handle);
      *handle = nullptr;
    }
    throw std::runtime_error("the console cannot be set up");
  }
  savedInputMode_ = mode;
  CONSOLE_CURSOR_INFO cursor{};
  if (GetConsoleCursorInfo(operatorBuffer_, &cursor)) {
    savedCursorSize_ = cursor.dwSize;
    savedCursorVisible_ = cursor.bVisible != FALSE;
  }
  buffer_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (buffer_ == INVALID_HANDLE_VALUE) {
    buffer_ = nullptr;
    CloseHandle(input_);
    CloseHandle(operatorBuffer_);
    throw std::runtime_error("the console cannot be set up");
  }
  // At least 80 x 25 cells, and never smaller than the window.
  const auto window = visibleSize(operatorBuffer_).value_or(std::pair{screenColumns, screenRows});
  SetConsoleScreenBufferSize(buffer_, COORD{static_cast<SHORT>(std::max(window.first, screenColumns)),
                                            static_cast<SHORT>(std::max(window.second, screenRows))});
  // Ctrl-C, Ctrl-S and the rest are keys: no processed input, no line
  // editing, no echo; size changes come as events too.
  SetConsoleMode(input_, ENABLE_WINDOW_INPUT);
  const CONSOLE_CURSOR_INFO hidden{underlineSize, FALSE};
  SetConsoleCursorInfo(buffer_, &hidden);
  SetConsoleActiveScreenBuffer(buffer_);
  lastSize_ = windowSize();
}

ConsoleTerminal::~ConsoleTerminal() {
  if (savedTitle_) SetConsoleTitleW(savedTitle_->c_str());
  SetConsoleActiveScreenBuffer(operatorBuffer_);
  const CONSOLE_CURSOR_INFO cursor{savedCursorSize_, savedCursorVisible_ ? TRUE : FALSE};
  SetConsoleCursorInfo(operatorBuffer_, &cursor);
  SetConsoleMode(input_, savedInputMode_);
  for (void* handle : {buffer_, input_, operatorBuffer_})
    if (handle != nullptr) CloseHandle(handle);
  consoleRestored();
}

ConsoleTerminal::WindowSize ConsoleTerminal::windowSize() const {
  const auto size = visibleSize(buffer_);
  if (!size) return {};
  return {size->first, size->second};
}

void ConsoleTerminal::show(const ScreenConsole& screen) {
  if (&screen != &shown_) shown_ = screen;
  const WindowSize size = windowSize();
  lastSize_ = size;
  if (size.columnCount < screenColumns || size.rowCount < screenRows) {
    tooSmall_ = true;
    drawTooSmallNotice(size);
    return;
  }
  if (tooSmall_) {
    // The notice goes and the whole model comes back.
    tooSmall_ = false;
    drawn_.reset();
  }
  draw(screen);
}

void ConsoleTerminal::drawTooSmallNotice(WindowSize size) {
  const std::string notice = "Enlarge the window to 80 x 25 (now " + std::to_string(size.columnCount) + " x " +
                             std::to_string(size.rowCount) + ")";
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(buffer_, &info);
  DWORD written = 0;
  const DWORD cellCount = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  FillConsoleOutputCharacterW(buffer_, L' ', cellCount, COORD{0, 0}, &written);
  FillConsoleOutputAttribute(buffer_, consoleAttribute(colourGrey, colourBlack), cellCount, COORD{0, 0}, &written);
  const std::wstring text(notice.begin(), notice.begin() + std::min<std::ptrdiff_t>(
                                                            static_cast<std::ptrdiff_t>(notice.size()),
                                                            std::max(size.columnCount - 1, 0)));
  WriteConsoleOutputCharacterW(buffer_, text.c_str(), static_cast<DWORD>(text.size()), COORD{0, 0}, &written);
  const CONSOLE_CURSOR_INFO hidden{underlineSize, FALSE};
  SetConsoleCursorInfo(buffer_, &hidden);
  drawn_.reset();
}

void ConsoleTerminal::draw(const ScreenConsole& screen) {
  // Only the rows that changed go to the console: a typed character is one
  // row, not the whole screen.
  std::array<CHAR_INFO, screenColumns> row{};
  for (int r = 1; r <= screenRows; ++r) {
    bool changed = !drawn_;
    for (int column = 1; column <= screenColumns && !changed; ++column)
      changed = screen.cell(r, column) != drawn_->cell(r, column);
    if (!changed) continue;
    for (int column = 1; column <= screenColumns; ++column) {
      const Cell& cell = screen.cell(r, column);
      CHAR_INFO& shown = row[static_cast<std::size_t>(column - 1)];
      shown.Char.UnicodeChar = static_cast<WCHAR>(cp437Glyph(cell.code));
      shown.Attributes = consoleAttribute(cell.foreground, cell.background);
    }
    SMALL_RECT region{0, static_cast<SHORT>(r - 1), screenColumns - 1, static_cast<SHORT>(r - 1)};
    WriteConsoleOutputW(buffer_, row.data(), COORD{screenColumns, 1}, COORD{0, 0}, &region);
  }
  drawn_ = screen;

  const CursorShape shape = screen.cursorShape();
  const int cursorColumn = std::min(screen.cursorColumn(), screenColumns);
  SetConsoleCursorPosition(buffer_, COORD{static_cast<SHORT>(cursorColumn - 1),
                                          static_cast<SHORT>(screen.cursorRow() - 1)});
  const CONSOLE_CURSOR_INFO cursor{shape == CursorShape::HalfBlock ? halfBlockSize : underlineSize,
                                   shape == CursorShape::Hidden ? FALSE : TRUE};
  SetConsoleCursorInfo(buffer_, &cursor);
}

void ConsoleTerminal::beep() {
  DWORD written = 0;
  WriteConsoleW(buffer_, L"\a", 1, &written, nullptr);
}

void ConsoleTerminal::dropTypeahead() {
  FlushConsoleInputBuffer(input_);
  keys_.clear();
  dropBreakEvents();
}

void ConsoleTerminal::readEvents() {
  std::array<INPUT_RECORD, 32> records{};
  DWORD count = 0;
  if (!ReadConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &count))
    throw RunEnded{consoleGoneStatus};
  for (DWORD i = 0; i < count; ++i) {
    const INPUT_RECORD& record = records[i];
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      keys_.push_back(Key::Resize);
      continue;
    }
    if (record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    const auto key = keyFromConsoleEvent({event.bKeyDown != FALSE, event.wVirtualKeyCode,
                                          static_cast<char16_t>(event.uChar.UnicodeChar),
                                          static_cast<std::uint32_t>(event.dwControlKeyState)});
    if (!key) continue;
    // A key held down comes as one event with a repeat count.
    for (WORD repeat = 0; repeat < std::max<WORD>(event.wRepeatCount, 1); ++repeat) keys_.push_back(*key);
  }
}

void ConsoleTerminal::followTitle(std::function<std::optional<std::string>()> newTitle) {
  newTitle_ = std::move(newTitle);
}

void ConsoleTerminal::updateTitle() {
  if (!newTitle_) return;
  const std::optional<std::string> title = newTitle_();
  if (!title) return;
  if (!savedTitle_) {
    std::array<wchar_t, 1024> old{};
    GetConsoleTitleW(old.data(), static_cast<DWORD>(old.size()));
    savedTitle_ = old.data();
  }
  // The program's code page is UTF-8 (its manifest says so).
  SetConsoleTitleA(title->c_str());
}

Key ConsoleTerminal::nextKey() {
  for (;;) {
    throwIfTerminationRequested();
    updateTitle();
    // Ctrl-Break may come twice, as the console's signal and as a key
    // event: one press is one Break.
    // A key typed while the screen cannot be shown was typed blind: it is
    // no answer, Ctrl-Break included. What was typed before the window
    // shrank stays.
    const bool breakEvent = takeBreakEvent();
    if (breakEvent && !sameBreakPress()) {
      noteBreak();
      if (!tooSmall_) return Key::Break;
      beep();
    }
    // A window made smaller or larger need not come as an event.
    if (windowSize() != lastSize_) keys_.push_front(Key::Resize);
    if (!keys_.empty()) {
      const Key key = keys_.front();
      keys_.pop_front();
      if (key == Key::Resize) {
        show(shown_);
        return key;
      }
      if (key == Key::Break) {
        if (sameBreakPress()) continue;
        noteBreak();
      }
      if (tooSmall_) {
        beep();
        continue;
      }
      return key;
    }
    const DWORD waited = WaitForSingleObject(input_, keyPollMilliseconds);
    if (waited == WAIT_OBJECT_0)
      readEvents();
    else if (waited == WAIT_FAILED)
      throw RunEnded{consoleGoneStatus};
  }
}

bool ConsoleTerminal::sameBreakPress() const {
  return lastBreak_ != 0 && GetTickCount64() - lastBreak_ < breakTwinMilliseconds;
}

Key ConsoleTerminal::noteBreak() {
  lastBreak_ = GetTickCount64();
  return Key::Break;
}

}  // namespace kz417
