#pragma once

#include <optional>
#include <string>

#include "platform/receiving_line.h"

namespace kz417 {

// Windows keeps a USB serial adapter's latency timer in the registry, where
// the common adapters' driver keeps it: a LatencyTimer value (milliseconds)
// under the device parameters of the port, beside its PortName
// (LatencyTimer, platform/receiving_line.h).
//
// The latency timer of the COM port PORT ("COM3", "com3" or "\\.\COM3"),
// looked up below ENUMERATED (a key under HKEY_LOCAL_MACHINE); none where
// the registry holds none for it (a built-in port, another driver).
std::optional<LatencyTimer> findLatencyTimer(const std::string& port,
                                             const std::string& enumerated = "SYSTEM\\CurrentControlSet\\Enum\\FTDIBUS");

}  // namespace kz417
