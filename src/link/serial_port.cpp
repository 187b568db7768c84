// The set-up of the chosen COM port's UART.
#include "link/serial_port.h"
#include "link/uart.h"

namespace kz417 {

SerialPort serialPortFor(int portNumber) {
  SerialPort port;
  port.portNumber = portNumber;
  port.baseAddress = portNumber == 2 ? com2BaseAddress : com1BaseAddress;
  port.lineControlAddress = static_cast<std::uint16_t>(port.baseAddress + lineControlOffset);
  port.modemControlAddress = static_cast<std::uint16_t>(port.baseAddress + modemControlOffset);
  port.lineStatusAddress = static_cast<std::uint16_t>(port.baseAddress + lineStatusOffset);
  return port;
}

std::optional<LinkFault> programSerialLine(Uart& uart, const SerialPort& port) {
  // Worked out from the line constants at every set-up.
  constexpr long divisor = uartClockHz / (16 * lineRateBaud);
  static_assert(divisor == 24);
  constexpr auto divisorHigh = static_cast<std::uint8_t>(divisor / 256);
  constexpr auto divisorLow = static_cast<std::uint8_t>(divisor - 256 * (divisor / 256));

  // DTR goes on briefly, as the controller is programmed; the wiring carries
  // neither DTR nor RTS, so the display never sees it.
  uart.writeRegister(port.modemControlAddress, dataTerminalReady);
  uart.writeRegister(port.lineControlAddress, divisorLatchAccess);
  uart.writeRegister(static_cast<std::uint16_t>(port.baseAddress + divisorLowOffset), divisorLow);
  uart.writeRegister(static_cast<std::uint16_t>(port.baseAddress + divisorHighOffset), divisorHigh);
  uart.writeRegister(port.lineControlAddress, eightDataBitsNoParityOneStop);
  // All modem lines off; with OUT2 off no interrupt reaches the processor,
  // and the download works by polling alone.
  uart.writeRegister(port.modemControlAddress, 0x00);
  return uart.fault();
}

}  // namespace kz417
