#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link/uart.h"

namespace kz417 {

// The UART's registers applied to a Linux serial device: COM1's base address
// leads to one tty, COM2's to another. The register writes are kept per port;
// closing the divisor latch opens the port's device afresh (the one open
// before is released and closed) and sets it to the speed, data bits, parity
// and stop bits that the registers hold, raw, without flow control. A write to
// the transmit holding register is one byte written; a read of the line
// status waits until the kernel has sent it. Every wait is bounded: a device
// that fails or stops taking bytes becomes a fault(), later writes do
// nothing, and the device is released and closed.
class TtyUart : public Uart {
 public:
  TtyUart(std::string com1Device, std::string com2Device);
  ~TtyUart() override;
  TtyUart(const TtyUart&) = delete;
  TtyUart& operator=(const TtyUart&) = delete;

  void writeRegister(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t readRegister(std::uint16_t address) override;
  std::optional<LinkFault> fault() const override;

  const std::string& com1Device() const { return com1Device_; }
  const std::string& com2Device() const { return com2Device_; }

  // How long one byte may take to leave before the device counts as stalled.
  void setByteTimeout(double seconds) { byteTimeout_ = seconds; }
  // The device now open, if any (for diagnostics and tests).
  bool deviceOpen() const { return descriptor_ >= 0; }

 private:
  struct PortRegisters {
    std::uint8_t divisorLow = 0;
    std::uint8_t divisorHigh = 0;
    std::uint8_t interruptEnable = 0;
    std::uint8_t lineControl = 0;
    std::uint8_t modemControl = 0;
    std::uint8_t scratch = 0;
  };

  PortRegisters* registersAt(std::uint16_t address, std::uint16_t& offset, int& portNumber);
  const std::string& deviceFor(int portNumber) const;
  void applyLineSettings(int portNumber, const PortRegisters& registers);
  void applyModemLines(std::uint8_t modemControl);
  void transmit(std::uint8_t byte);
  void waitUntilSent();
  void failDevice(std::string message);
  void release();

  std::string com1Device_;
  std::string com2Device_;
  PortRegisters com1_;
  PortRegisters com2_;
  int descriptor_ = -1;
  int openPort_ = 0;  // the port whose device is open
  std::optional<LinkFault> fault_;
  double byteTimeout_ = 1.0;
};

// The operator's message for a device that cannot be opened, with the
// system's reason for errno `error`.
std::string deviceOpenFault(const std::string& path, int error);

}  // namespace kz417
