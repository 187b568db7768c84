#pragma once

#include <optional>
#include <string>

namespace kz417 {

// A USB serial adapter holds received bytes back until its latency timer
// runs out (16 ms by default on common adapters) and then hands them over
// together; Linux shows that timer in sysfs for the common drivers.
struct LatencyTimer {
  int milliseconds = 0;
  std::string setting;  // the file that shows it, and sets it when root writes to it
};

// The latency timer behind DEVICE (a path under /dev, or a link to one such
// as a /dev/serial/by-id name), looked up below SYSFS; none where the
// system shows none (a built-in serial port, a pseudo-terminal).
std::optional<LatencyTimer> findLatencyTimer(const std::string& device, const std::string& sysfs = "/sys");

}  // namespace kz417
