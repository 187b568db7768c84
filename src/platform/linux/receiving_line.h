#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace kz417 {

class FrameDecoder;

// The receiving end of a download line: a serial device set to 4800 baud
// 8N1 raw, a pseudo-terminal standing in for the display, or (for a
// recording) any other readable file.
class ReceivingLine {
 public:
  ReceivingLine(ReceivingLine&& other) noexcept;
  ReceivingLine& operator=(ReceivingLine&&) = delete;
  ReceivingLine(const ReceivingLine&) = delete;
  ~ReceivingLine();

  // Opens DEVICE for reading; "-" is standard input. Fails with the device
  // and the system's reason.
  static std::variant<ReceivingLine, std::string> openDevice(const std::string& path);
  // A new pseudo-terminal; its slave (path()) is what the sending tool opens
  // as its serial device. The slave is kept open here too, so the sending
  // side may close and open it again without ending the line.
  static std::variant<ReceivingLine, std::string> openPseudoTerminal();

  const std::string& path() const { return path_; }
  // A serial device or a pseudo-terminal: bytes are stamped as they arrive.
  // A file, a pipe or standard input replays a recording, whose bytes come
  // as fast as they can be read.
  bool carriesArrivalTimes() const { return live_; }

  // Waits up to the timeout for bytes and feeds each to the decoder with its
  // arrival time (CLOCK_MONOTONIC seconds), then tells the decoder how long
  // the line has been quiet. False at the end of the input or when reading
  // fails (error() then says why).
  bool receive(FrameDecoder& decoder, int timeoutMilliseconds);
  const std::optional<std::string>& error() const { return error_; }

 private:
  ReceivingLine(int fd, int slaveFd, std::string path) : fd_(fd), slaveFd_(slaveFd), path_(std::move(path)) {}

  int fd_ = -1;
  int slaveFd_ = -1;
  bool locked_ = false;
  bool live_ = false;
  std::optional<termios> original_;  // a serial device's settings before, put back at the end
  std::string path_;
  std::optional<std::string> error_;
};

}  // namespace kz417
