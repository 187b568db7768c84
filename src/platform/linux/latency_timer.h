#pragma once

#include <optional>
#include <string>

#include "platform/receiving_line.h"

namespace kz417 {

// Linux shows a USB serial adapter's latency timer in sysfs for the common
// drivers (LatencyTimer, platform/receiving_line.h).
//
// The latency timer behind DEVICE (a path under /dev, or a link to one such
// as a /dev/serial/by-id name), looked up below SYSFS; none where the
// system shows none (a built-in serial port, a pseudo-terminal).
std::optional<LatencyTimer> findLatencyTimer(const std::string& device, const std::string& sysfs = "/sys");

}  // namespace kz417
