#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "link/pause_check.h"

namespace kz417 {

// The speeds a receiving serial device can be set to.
inline constexpr std::array<int, 6> receivingBaudRates{4800, 9600, 19200, 38400, 57600, 115200};
inline bool knownReceivingBaud(int baud) {
  for (int known : receivingBaudRates)
    if (known == baud) return true;
  return false;
}

// A USB serial adapter holds received bytes back until its latency timer
// runs out (16 ms by default on common adapters), then hands them over
// together: every stamp taken on this side is that much later.
struct LatencyTimer {
  int milliseconds = 0;
  std::string setting;  // where the system shows it
  std::string lowering;  // how an administrator sets it to 1 ms, in the system's own terms
};

// The receiving end of a line, only ever read: a serial device set to a
// baud rate, 8N1, raw, and taken for exclusive use; on Linux also a
// pseudo-terminal standing in for the display; or a recording: a file, a
// pipe, or standard input ("-"). Each platform's twin implements it (a tty
// through termios on Linux, a COM port through its DCB on Windows); the
// monitor and the field finder share it.
class ReceivingLine {
 public:
  ReceivingLine(ReceivingLine&& other) noexcept;
  ReceivingLine& operator=(ReceivingLine&&) = delete;
  ReceivingLine(const ReceivingLine&) = delete;
  ~ReceivingLine();  // a device gets its settings back and is let go

  // Opens SOURCE for reading at BAUD. CARRIES names what the line is for
  // ("the bus"), in the refusal of the terminal the program runs in, whose
  // settings and bytes are the operator's. Fails with the source and the
  // system's reason.
  static std::variant<ReceivingLine, std::string> open(const std::string& source, int baud,
                                                       const std::string& carries);
  // A new pseudo-terminal; its slave (path()) is what the sending tool opens
  // as its serial device, and it is kept open here too, so the sending side
  // may close and open it again without ending the line. Where the system
  // has none, the refusal says what to use instead.
  static std::variant<ReceivingLine, std::string> openPseudoTerminal();

  const std::string& path() const { return path_; }
  // A serial device or a pseudo-terminal: bytes are stamped as they arrive.
  // A recording's bytes come as fast as they can be read.
  bool carriesArrivalTimes() const { return live_; }
  // The receive path's own delay, where the system shows it: a serial
  // device's latency timer. None for a pseudo-terminal, a recording, or a
  // device whose driver shows none.
  const std::optional<LatencyTimer>& latencyTimer() const { return latencyTimer_; }

  // Waits up to the timeout for bytes and appends them. False at the end of
  // the input or when reading fails (error() then says why); a device has
  // no end of its own, so its end is a failure: it hung up. MOMENTS, where
  // given, hears what the read showed of when its bytes arrived.
  bool read(std::string& bytes, int timeoutMilliseconds, ReadMoments* moments = nullptr);
  // Seconds on the clock that never runs backwards: read right after read(),
  // no earlier than the bytes arrived.
  double now() const;
  const std::optional<std::string>& error() const { return error_; }

  // How late the reader may read a byte that woke it, the most seen so far
  // (ReceivePath::wakeUp): measured with a few short waits by
  // measureWakeUp(), and on every wait that runs out. Infinite where the
  // line is looked at now and then instead, as a COM port is.
  double wakeUp() const { return wakeUp_; }
  void measureWakeUp();
  // The calling thread reads at real-time priority, where the system lets
  // it; false where it does not.
  static bool readAtRealTimePriority();

 private:
  struct System;  // the platform's handles and the settings to put back
  ReceivingLine(std::unique_ptr<System> system, std::string path);

  std::unique_ptr<System> system_;
  std::string path_;
  bool live_ = false;
  std::optional<LatencyTimer> latencyTimer_;
  std::optional<std::string> error_;
  double seenEmpty_ = unknownArrival;  // the last moment a look found nothing
  double wakeUp_ = 0;
};

}  // namespace kz417
