#pragma once

// Where the sentences come from: a serial device on the NMEA bus, only read
// and never written, a file of recorded sentences, or standard input.

#include <termios.h>

#include <optional>
#include <string>
#include <variant>

namespace kz417 {

class BusInput {
 public:
  BusInput(BusInput&& other) noexcept;
  BusInput& operator=(BusInput&&) = delete;
  BusInput(const BusInput&) = delete;
  ~BusInput();  // a device gets its settings back and is let go

  // "-" is standard input. A serial device is set to the baud rate, 8N1
  // raw, and taken for exclusive use. Fails with the path and the reason.
  static std::variant<BusInput, std::string> open(const std::string& path, int baud);
  // The baud rates a device can be set to.
  static bool knownBaud(int baud);

  bool isDevice() const { return original_.has_value(); }
  // Waits up to the timeout for bytes and appends them. False at the end of
  // the input or when reading fails (error() then says why).
  bool read(std::string& bytes, int timeoutMilliseconds);
  const std::optional<std::string>& error() const { return error_; }

 private:
  BusInput(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int fd_ = -1;
  bool locked_ = false;
  std::optional<termios> original_;  // a device's settings before
  std::string path_;
  std::optional<std::string> error_;
};

}  // namespace kz417
