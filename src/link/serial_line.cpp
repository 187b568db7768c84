// Placeholder until the link lands.
#include "link/serial_port.h"

namespace kz417 {

SerialPort askComPort(OperatorConsole&, const std::optional<LinkFault>&) {
  return SerialPort{1, com1BaseAddress, com1BaseAddress + 3, com1BaseAddress + 4, com1BaseAddress + 5};
}

std::optional<LinkFault> programSerialLine(Uart&, const SerialPort&) { return std::nullopt; }

}  // namespace kz417
