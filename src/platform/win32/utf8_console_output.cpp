// Linked into each .exe by kz417_windows_program() (cmake/windows_build.cmake),
// not into the platform library: the console shows what the program writes
// to standard output and error as UTF-8, so an adapter's name (from the
// registry, in UTF-8) and a file name reach the window as they are, not as
// the console's own code page would read their bytes. The console is the
// operator's window, shared with the shell that started the program: its
// code page is given back at the exit.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace {

bool isConsole(DWORD standardHandle) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(standardHandle), &mode) != 0;
}

// A stream that is the console goes to it as bytes, a buffer at a time: in
// text mode the C library may read each byte as a character of its own
// locale before the console sees it, and bytes written one at a time (as
// the C library writes an unbuffered stream) split the two bytes of an "é".
// A line feed alone starts a new line in the console. What must show at
// once is flushed (the counting of frames is).
void writeAsBytes(FILE* stream, DWORD standardHandle) {
  if (!isConsole(standardHandle)) return;  // a file or pipe keeps its CR LF
  _setmode(_fileno(stream), _O_BINARY);
  std::setvbuf(stream, nullptr, _IOFBF, 4096);
}

class Utf8ConsoleOutput {
 public:
  Utf8ConsoleOutput() : before_(GetConsoleOutputCP()) {
    // 0: no console, nothing to set.
    if (!changes()) return;
    SetConsoleOutputCP(CP_UTF8);
    writeAsBytes(stdout, STD_OUTPUT_HANDLE);
    writeAsBytes(stderr, STD_ERROR_HANDLE);
  }
  ~Utf8ConsoleOutput() {
    if (!changes()) return;
    // What is still buffered was written for UTF-8.
    std::fflush(stdout);
    std::fflush(stderr);
    SetConsoleOutputCP(before_);
  }
  Utf8ConsoleOutput(const Utf8ConsoleOutput&) = delete;
  Utf8ConsoleOutput& operator=(const Utf8ConsoleOutput&) = delete;

 private:
  bool changes() const { return before_ != 0 && before_ != CP_UTF8; }

  UINT before_;
};

// Before main, and given back after the last output.
const Utf8ConsoleOutput utf8ConsoleOutput;

}  // namespace
