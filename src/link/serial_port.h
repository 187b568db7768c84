#pragma once

#include <cstdint>
#include <optional>

#include "link/link_fault.h"

namespace kz417 {

class Uart;

inline constexpr std::uint16_t com1BaseAddress = 0x3F8;
inline constexpr std::uint16_t com2BaseAddress = 0x2F8;

// Register offsets from the base address (8250 / 16450 register set).
inline constexpr std::uint16_t divisorLowOffset = 0;  // the transmit holding register while the latch is closed
inline constexpr std::uint16_t divisorHighOffset = 1;
inline constexpr std::uint16_t lineControlOffset = 3;
inline constexpr std::uint16_t modemControlOffset = 4;
inline constexpr std::uint16_t lineStatusOffset = 5;

inline constexpr std::uint8_t divisorLatchAccess = 0x80;        // line control bit 7
inline constexpr std::uint8_t eightDataBitsNoParityOneStop = 0x03;
inline constexpr std::uint8_t dataTerminalReady = 0x01;         // modem control bit 0
inline constexpr std::uint8_t requestToSend = 0x02;             // modem control bit 1
inline constexpr std::uint8_t transmitHoldingEmpty = 0x20;      // line status bit 5

inline constexpr long uartClockHz = 1843200;
inline constexpr long lineRateBaud = 4800;

// The COM port chosen for the download line.
struct SerialPort {
  int portNumber = 0;  // 1 (COM1) or 2 (COM2); 0 before the first choice
  std::uint16_t baseAddress = 0;
  std::uint16_t lineControlAddress = 0;
  std::uint16_t modemControlAddress = 0;
  std::uint16_t lineStatusAddress = 0;
};

// COM1 or COM2 with its register addresses worked out.
SerialPort serialPortFor(int portNumber);

// Sets the chosen port to 4800 baud, 8N1 with DTR and RTS off. A real UART
// cannot fail; a serial device can, and then says why.
std::optional<LinkFault> programSerialLine(Uart& uart, const SerialPort& port);

}  // namespace kz417
