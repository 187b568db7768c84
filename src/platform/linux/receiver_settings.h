#pragma once

#include <termios.h>

#include <optional>
#include <string>

namespace kz417 {

// Sets the terminal device FD up to receive at SPEED: 8 data bits, no
// parity, 1 stop bit, no flow control, no translation, the receiver on, a
// read waiting for one byte. What arrived before the settings took was read
// at another speed and is discarded. Fails with PATH and the reason; WANTED
// names the settings when the device keeps others ("4800 baud 8N1 raw").
std::optional<std::string> setUpReceiver(int fd, const std::string& path, speed_t speed, const std::string& wanted);

}  // namespace kz417
