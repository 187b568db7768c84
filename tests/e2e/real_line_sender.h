#pragma once

// A sender of the test's own that paces the slot 1 INBOD download as this
// tool paces a real 4800 baud line, for the monitor's tests on Linux and
// under wine.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kz417::testing {

// Each byte drained (2.08 ms) before its pause, so 12.08 ms start to start
// and 102.08 ms before a "$". Each pause runs from the moment the byte
// before was written, so none is shorter than asked; the moments are
// returned (seconds on the steady clock) to tell how long each was. The
// byte CUTBYTE (from 1) follows a pause cut to CUTTO after its drain. WRITE
// puts one byte on the line; false ends the sending.
inline std::vector<double> sendAsOnARealLine(const std::function<bool(unsigned char)>& write, int cutByte,
                                             double cutTo) {
  constexpr double drain = 10.0 / 4800;
  std::vector<double> written;
  auto last = std::chrono::steady_clock::now();
  for (int frame = 1; frame <= 10; ++frame) {
    const unsigned char check = frame == 1 ? 0x7E : 0x66;
    const unsigned char bytes[] = {0x24, 0x30, 0x49, 0x4E, 0x42, 0x4F, 0x44, 0x01, 0x31, check};
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
      const int number = static_cast<int>(written.size()) + 1;
      const double pause = number == cutByte ? cutTo : i == 0 ? 0.1 : 0.01;
      if (number > 1) std::this_thread::sleep_until(last + std::chrono::duration<double>(drain + pause));
      if (!write(bytes[i])) return written;
      last = std::chrono::steady_clock::now();
      written.push_back(std::chrono::duration<double>(last.time_since_epoch()).count());
    }
  }
  return written;
}

// How far short of its stated 10 ms the pause before byte NUMBER (from 1)
// was, as it was written.
inline double shortfallWritten(const std::vector<double>& written, int number) {
  return 0.01 - (written[static_cast<std::size_t>(number - 1)] - written[static_cast<std::size_t>(number - 2)]);
}

// The verdict on a download with one byte pause cut short, OUTPUT the
// monitor's: true when it named the pause before frame 6 byte 6. False
// where it did not: its reads, or the line's own hand-over on a loaded
// machine, which no read shows, came too late to see the cut; the decoder's
// tests hold the stated bound to every cut, with exact stamps.
inline bool cutNamed(const std::string& output) {
  if (output.find("  verdict: NOT GOOD\n") == std::string::npos) return false;
  EXPECT_NE(output.find("  pauses: SHORT before frame 6 byte 6: a pause of 0.010 s was at most 0.00"),
            std::string::npos)
      << output;
  return true;
}

}  // namespace kz417::testing
