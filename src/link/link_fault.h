#pragma once

#include <string>

namespace kz417 {

// A serial device that failed, told in plain words: the device path and the
// system's reason, e.g. "Cannot open /dev/ttyUSB0: Permission denied (the
// user must be in the dialout group)".
struct LinkFault {
  std::string message;
};

}  // namespace kz417
