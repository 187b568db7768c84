// Makes the console window of a running kz417-download.exe smaller or
// larger, as the operator dragging its edge would: the visible window of its
// active screen buffer set with SetConsoleWindowInfo. Under wine the
// console does not follow the size of the pseudo-terminal it runs in.
// First it waits until the tool has read every key in its console's input
// buffer, so that keys typed before the resize are read before it.
//
//   resize_console.exe COLUMNS ROWS    (exit 0 once the window has that size)
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "tool_console.h"

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: resize_console COLUMNS ROWS\n");
    return 2;
  }
  const int columns = std::atoi(argv[1]);
  const int rows = std::atoi(argv[2]);
  if (columns < 1 || rows < 1 || columns > 200 || rows > 100) {
    std::fprintf(stderr, "resize_console: %s x %s is no window size\n", argv[1], argv[2]);
    return 2;
  }
  if (!attachToolConsole("resize_console")) return 1;
  HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  DWORD waiting = 0;
  for (int look = 0; look < 1000; ++look) {
    if (input == INVALID_HANDLE_VALUE || !GetNumberOfConsoleInputEvents(input, &waiting) || waiting == 0) break;
    Sleep(10);
  }
  if (waiting != 0) {
    std::fprintf(stderr, "resize_console: the tool did not read the keys typed before\n");
    return 1;
  }
  HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  const SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
  if (output == INVALID_HANDLE_VALUE || !SetConsoleWindowInfo(output, TRUE, &window)) {
    std::fprintf(stderr, "resize_console: cannot size its window (%lu)\n", GetLastError());
    return 1;
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output, &info) || info.srWindow.Right - info.srWindow.Left + 1 != columns ||
      info.srWindow.Bottom - info.srWindow.Top + 1 != rows) {
    std::fprintf(stderr, "resize_console: the window did not take the size\n");
    return 1;
  }
  return 0;
}
