#pragma once

#include <string>

#include "link/uart.h"

namespace kz417 {

// The UART's registers applied to a Linux serial device: COM1's base address
// leads to one tty, COM2's to another.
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

 private:
  std::string com1Device_;
  std::string com2Device_;
};

}  // namespace kz417
