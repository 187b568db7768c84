#pragma once

#include <string>

namespace kz417 {

// A serial device that failed, told in plain words: the device path and the
// system's reason, e.g. "Cannot open /dev/ttyUSB0: Permission denied — the
// user needs to be in the dialout group". writeNotice shows it on the CP437
// screen (the dash as "-").
struct LinkFault {
  std::string message;
};

}  // namespace kz417
