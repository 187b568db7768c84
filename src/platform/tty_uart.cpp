// Placeholder until the tty adapter lands: takes every write, sends nothing.
#include "platform/tty_uart.h"

namespace kz417 {

TtyUart::TtyUart(std::string com1Device, std::string com2Device)
    : com1Device_(std::move(com1Device)), com2Device_(std::move(com2Device)) {}
TtyUart::~TtyUart() = default;
void TtyUart::writeRegister(std::uint16_t, std::uint8_t) {}
std::uint8_t TtyUart::readRegister(std::uint16_t) { return 0x20; }
std::optional<LinkFault> TtyUart::fault() const { return std::nullopt; }

}  // namespace kz417
