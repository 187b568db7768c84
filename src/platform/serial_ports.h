#pragma once

#include <string>
#include <vector>

namespace kz417 {

// A serial device present on this machine, as --list-ports shows it.
struct SerialPortEntry {
  std::string path;      // as the operator would give it to --com1
  std::string leadsTo;   // for a /dev/serial/by-id name: the device behind it
  std::string note;      // e.g. that the user may not open it
};

// The /dev/serial/by-id names (with what they lead to), then /dev/ttyS*
// with a UART behind them, /dev/ttyUSB* and /dev/ttyACM*. The roots are
// parameters so that a test can lay out its own.
std::vector<SerialPortEntry> findSerialPorts(const std::string& devRoot = "/dev",
                                             const std::string& sysRoot = "/sys");

// The listing printed by --list-ports, one device a line.
std::string serialPortListing(const std::vector<SerialPortEntry>& ports);

}  // namespace kz417
