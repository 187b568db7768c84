#pragma once

#include <cstdint>
#include <optional>

#include "link/link_fault.h"

namespace kz417 {

// The PC's serial controller as the link drives it: 8-bit registers at I/O
// addresses of the 8250 / 16450 register set.
class Uart {
 public:
  virtual ~Uart() = default;
  virtual void writeRegister(std::uint16_t address, std::uint8_t value) = 0;
  virtual std::uint8_t readRegister(std::uint16_t address) = 0;
  // Why the device behind the registers stopped taking writes, if it did.
  // A real UART never fails; a serial device of the operating system can
  // (not there, busy, pulled out, stalled). Cleared by the next set-up.
  virtual std::optional<LinkFault> fault() const = 0;
};

}  // namespace kz417
