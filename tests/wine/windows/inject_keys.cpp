// Types keys into the console of a running kz417-download.exe, as the
// operator's keyboard would: key events written with WriteConsoleInputW
// into the input buffer of its console. Under wine, Ctrl-C typed into a
// pseudo-terminal reaches the program as a signal, not a key; this is how a
// test presses Ctrl-C and Ctrl-Break as Windows delivers them.
//
//   inject_keys.exe ctrl-c | ctrl-break | enter    (exit 0 once written)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "tool_console.h"

namespace {

INPUT_RECORD keyEvent(bool down, WORD virtualKey, wchar_t character, DWORD controlState) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  record.Event.KeyEvent.dwControlKeyState = controlState;
  return record;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: inject_keys ctrl-c|ctrl-break|enter\n");
    return 2;
  }
  std::vector<INPUT_RECORD> records;
  if (std::strcmp(argv[1], "ctrl-c") == 0) {
    records = {keyEvent(true, VK_CONTROL, 0, LEFT_CTRL_PRESSED), keyEvent(true, 'C', 3, LEFT_CTRL_PRESSED),
               keyEvent(false, 'C', 3, LEFT_CTRL_PRESSED), keyEvent(false, VK_CONTROL, 0, 0)};
  } else if (std::strcmp(argv[1], "ctrl-break") == 0) {
    records = {keyEvent(true, VK_CONTROL, 0, LEFT_CTRL_PRESSED),
               keyEvent(true, VK_CANCEL, 3, LEFT_CTRL_PRESSED | ENHANCED_KEY),
               keyEvent(false, VK_CANCEL, 3, LEFT_CTRL_PRESSED | ENHANCED_KEY), keyEvent(false, VK_CONTROL, 0, 0)};
  } else if (std::strcmp(argv[1], "enter") == 0) {
    records = {keyEvent(true, VK_RETURN, L'\r', 0), keyEvent(false, VK_RETURN, L'\r', 0)};
  } else {
    std::fprintf(stderr, "inject_keys: unknown key %s\n", argv[1]);
    return 2;
  }
  if (!attachToolConsole("inject_keys")) return 1;
  HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  DWORD written = 0;
  if (input == INVALID_HANDLE_VALUE ||
      !WriteConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &written) ||
      written != records.size()) {
    std::fprintf(stderr, "inject_keys: cannot write to its console (%lu)\n", GetLastError());
    return 1;
  }
  return 0;
}
