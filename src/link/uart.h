#pragma once

#include <cstdint>
#include <optional>

#include "link/link_fault.h"

namespace kz417 {

// How long a Uart may take to accept one byte, in seconds on the run's
// Clock: a write to the transmit holding register, and a line status read
// after it, each return within this time. A serial device that has not
// taken the byte by then counts as stalled and says so through fault().
inline constexpr double byteTakenWithin = 1.0;

// The PC's serial controller as the link drives it: 8-bit registers at I/O
// addresses of the 8250 / 16450 register set.
//
// The core's wait for the holding register to empty (sendFrameByte) ends
// because of this contract: each line status read reports the holding
// register empty, or fault() is set, within byteTakenWithin.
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
