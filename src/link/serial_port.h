#pragma once

#include <cstdint>
#include <optional>

#include "link/link_fault.h"

namespace kz417 {

struct OperatorConsole;
class Uart;

inline constexpr std::uint16_t com1BaseAddress = 0x3F8;
inline constexpr std::uint16_t com2BaseAddress = 0x2F8;

// The COM port chosen for the download line.
struct SerialPort {
  int portNumber = 0;  // 1 (COM1) or 2 (COM2); 0 before the first choice
  std::uint16_t baseAddress = 0;
  std::uint16_t lineControlAddress = 0;
  std::uint16_t modemControlAddress = 0;
  std::uint16_t lineStatusAddress = 0;
};

// Asks on row 4 until the answer selects COM1 or COM2. A notice (why the
// previous choice failed) is shown under the question while it is asked.
SerialPort askComPort(OperatorConsole& console, const std::optional<LinkFault>& notice = std::nullopt);

// Sets the chosen port to 4800 baud, 8N1 with DTR and RTS off. A real UART
// cannot fail; a serial device can, and then says why.
std::optional<LinkFault> programSerialLine(Uart& uart, const SerialPort& port);

}  // namespace kz417
