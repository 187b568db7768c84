#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/serial_ports.h"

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

// The devices COM1 and COM2 lead to when the command line names none:
// /dev/ttyS0 and /dev/ttyS1 where a serial controller is behind them; for a
// port without one, the next USB adapter present in the order of
// findSerialPorts (by its /dev/serial/by-id name where it has one). Empty
// for a port with neither. TAKEN, a device the other port is named for, is
// passed over under any of its names.
std::array<std::string, 2> defaultPortDevices(const std::string& devRoot = "/dev",
                                              const std::string& sysRoot = "/sys", const std::string& taken = "");


}  // namespace kz417
