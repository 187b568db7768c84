// The live view's terminal on Windows: standard output's console for the
// view, written through the console's own calls (the block's escape
// sequences turned into cursor moves and fills: not every console carries
// them out itself), and the console's input for the keys, read as key
// events. Processed input stays on, so Ctrl-C and Ctrl-Break stay the
// control events that end the run.
#include "platform/view_terminal.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/win32/console_mapping.h"
#include "platform/win32/console_text.h"

namespace kz417 {
namespace {

HANDLE outputHandle() { return GetStdHandle(STD_OUTPUT_HANDLE); }

std::wstring fromUtf8(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// Blanks COUNT cells from AT on, in the colours now set.
void blank(HANDLE console, COORD at, DWORD count, WORD attributes) {
  DWORD done = 0;
  FillConsoleOutputCharacterW(console, L' ', count, at, &done);
  FillConsoleOutputAttribute(console, attributes, count, at, &done);
}

void carryOut(HANDLE console, const ConsoleStep& step, WORD original) {
  using Kind = ConsoleStep::Kind;
  if (step.kind == Kind::Text) {
    const std::wstring text = fromUtf8(step.text);
    DWORD written = 0;
    WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(console, &screen)) return;
  const SMALL_RECT window = screen.srWindow;
  const SHORT lastColumn = static_cast<SHORT>(screen.dwSize.X - 1);
  COORD cursor = screen.dwCursorPosition;
  auto moveTo = [&](int row, int column) {
    cursor.Y = static_cast<SHORT>(std::clamp(row, static_cast<int>(window.Top), static_cast<int>(window.Bottom)));
    cursor.X = static_cast<SHORT>(std::clamp(column, 0, static_cast<int>(lastColumn)));
    SetConsoleCursorPosition(console, cursor);
  };
  const auto width = static_cast<DWORD>(screen.dwSize.X);
  const DWORD toRowEnd = width - static_cast<DWORD>(cursor.X);
  const DWORD rowsBelow = static_cast<DWORD>(std::max(window.Bottom - cursor.Y, 0));
  switch (step.kind) {
    case Kind::CursorUp:
      moveTo(cursor.Y - step.count, cursor.X);
      break;
    case Kind::CursorDown:
      moveTo(cursor.Y + step.count, cursor.X);
      break;
    case Kind::CursorRight:
      moveTo(cursor.Y, cursor.X + step.count);
      break;
    case Kind::CursorLeft:
      moveTo(cursor.Y, cursor.X - step.count);
      break;
    case Kind::Column:
      moveTo(cursor.Y, step.count - 1);
      break;
    case Kind::Position:
      moveTo(window.Top + step.count - 1, step.column - 1);
      break;
    case Kind::EraseLine:
      if (step.count == 0) blank(console, cursor, toRowEnd, screen.wAttributes);
      if (step.count == 1) blank(console, COORD{0, cursor.Y}, static_cast<DWORD>(cursor.X) + 1, screen.wAttributes);
      if (step.count == 2) blank(console, COORD{0, cursor.Y}, width, screen.wAttributes);
      break;
    case Kind::EraseDisplay:
      // The window, not the whole buffer: the block never reaches below it.
      if (step.count == 0) blank(console, cursor, toRowEnd + rowsBelow * width, screen.wAttributes);
      if (step.count == 1)
        blank(console, COORD{0, window.Top},
              static_cast<DWORD>(cursor.Y - window.Top) * width + static_cast<DWORD>(cursor.X) + 1, screen.wAttributes);
      if (step.count == 2)
        blank(console, COORD{0, window.Top}, static_cast<DWORD>(window.Bottom - window.Top + 1) * width,
              screen.wAttributes);
      break;
    case Kind::Style:
      SetConsoleTextAttribute(console, attributesAfter(step.codes, screen.wAttributes, original));
      break;
    case Kind::ShowCursor: {
      CONSOLE_CURSOR_INFO shape{};
      if (GetConsoleCursorInfo(console, &shape)) {
        shape.bVisible = step.count != 0 ? TRUE : FALSE;
        SetConsoleCursorInfo(console, &shape);
      }
      break;
    }
    case Kind::Text:
      break;
  }
}

}  // namespace

struct ViewTerminal::State {
  HANDLE output = INVALID_HANDLE_VALUE;
  HANDLE keyboard = INVALID_HANDLE_VALUE;  // the console's input, or none
  DWORD originalInputMode = 0;             // its mode before
  WORD originalAttributes = 0;             // the console's colours before
};

ViewTerminal::ViewTerminal(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<ViewTerminal> ViewTerminal::open(bool standardInputIsTheSource) {
  auto state = std::make_unique<State>();
  state->output = outputHandle();
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(state->output, &screen)) return nullptr;
  state->originalAttributes = screen.wAttributes;
  // What is typed at the console is the bus when standard input is the
  // source and that console.
  DWORD mode = 0;
  const bool typedIsTheBus = standardInputIsTheSource && GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
  if (!typedIsTheBus)
    state->keyboard = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  // A key counts when it is pressed and prints nothing over the view;
  // processed input stays, so Ctrl-C does what it did.
  if (state->keyboard != INVALID_HANDLE_VALUE &&
      (!GetConsoleMode(state->keyboard, &state->originalInputMode) ||
       !SetConsoleMode(state->keyboard, state->originalInputMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)))) {
    CloseHandle(state->keyboard);
    state->keyboard = INVALID_HANDLE_VALUE;
  }
  return std::unique_ptr<ViewTerminal>(new ViewTerminal(std::move(state)));
}

ViewTerminal::~ViewTerminal() {
  // The colours and the cursor as the view found them.
  SetConsoleTextAttribute(state_->output, state_->originalAttributes);
  CONSOLE_CURSOR_INFO shape{};
  if (GetConsoleCursorInfo(state_->output, &shape) && !shape.bVisible) {
    shape.bVisible = TRUE;
    SetConsoleCursorInfo(state_->output, &shape);
  }
  if (state_->keyboard == INVALID_HANDLE_VALUE) return;
  // Keys pressed for the view do not reach the shell.
  FlushConsoleInputBuffer(state_->keyboard);
  SetConsoleMode(state_->keyboard, state_->originalInputMode);
  CloseHandle(state_->keyboard);
}

bool ViewTerminal::readsKeys() const { return state_->keyboard != INVALID_HANDLE_VALUE; }

namespace {

SMALL_RECT windowOf(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(output, &screen)) return SMALL_RECT{0, 0, 79, 24};
  return screen.srWindow;
}

}  // namespace

int ViewTerminal::rows() const {
  const SMALL_RECT window = windowOf(state_->output);
  return std::max(window.Bottom - window.Top + 1, 1);
}

int ViewTerminal::columns() const {
  const SMALL_RECT window = windowOf(state_->output);
  return std::max(window.Right - window.Left + 1, 1);
}

std::vector<Key> ViewTerminal::keys() {
  std::vector<Key> keys;
  if (state_->keyboard == INVALID_HANDLE_VALUE) return keys;
  std::array<INPUT_RECORD, 64> records{};
  // A wait on the input, even of no time, is what has wine's console take
  // in what was typed at its terminal; Windows' has it all along.
  WaitForSingleObject(state_->keyboard, 0);
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(state_->keyboard, &waiting) || waiting == 0) break;
    DWORD count = 0;
    if (!ReadConsoleInputW(state_->keyboard, records.data(), static_cast<DWORD>(records.size()), &count) || count == 0)
      break;
    for (DWORD i = 0; i < count; ++i) {
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& pressed = records[i].Event.KeyEvent;
      const ConsoleKeyEvent event{pressed.bKeyDown != FALSE, pressed.wVirtualKeyCode,
                                  static_cast<char16_t>(pressed.uChar.UnicodeChar), pressed.dwControlKeyState};
      for (WORD repeat = 0; repeat < std::max<WORD>(pressed.wRepeatCount, 1); ++repeat)
        if (const std::optional<Key> key = keyFromConsoleEvent(event)) keys.push_back(*key);
    }
  }
  return keys;
}

void ViewTerminal::write(const std::string& text) {
  std::fflush(stdout);  // what went through the C library first
  for (const ConsoleStep& step : consoleSteps(text)) carryOut(state_->output, step, state_->originalAttributes);
}

}  // namespace kz417
