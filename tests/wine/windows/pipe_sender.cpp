// Sends the slot 1 INBOD download into a named pipe as this tool paces a
// real line (sendAsOnARealLine), one byte's pause cut to nothing, for the
// tests of kz417-monitor.exe --pty: the pacing has to be done on Windows'
// side of the pipe. Prints how far short of 10 ms the cut pause was as
// written, in seconds.
//
//   pipe_sender.exe PIPE CUTBYTE    (exit 0 once every byte was written)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "e2e/real_line_sender.h"

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pipe_sender PIPE CUTBYTE\n");
    return 2;
  }
  const int cutByte = std::atoi(argv[2]);
  if (cutByte < 2 || cutByte > 100) {
    std::fprintf(stderr, "pipe_sender: %s is no byte of the download after its first\n", argv[2]);
    return 2;
  }
  const HANDLE pipe = CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "pipe_sender: cannot open %s (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  const std::vector<double> written = kz417::testing::sendAsOnARealLine(
      [pipe](unsigned char byte) {
        DWORD count = 0;
        return WriteFile(pipe, &byte, 1, &count, nullptr) && count == 1;
      },
      cutByte, 0);
  CloseHandle(pipe);
  if (written.size() != 100) {
    std::fprintf(stderr, "pipe_sender: the pipe took %zu bytes of 100\n", written.size());
    return 1;
  }
  std::printf("%.4f\n", kz417::testing::shortfallWritten(written, cutByte));
  return 0;
}
