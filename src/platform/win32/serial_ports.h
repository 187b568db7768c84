#pragma once

#include <string>
#include <vector>

#include "platform/serial_ports.h"

namespace kz417 {

// A COM port present on this machine, as --list-ports shows it.
struct ComPortEntry {
  std::string name;          // "COM3", as the operator gives it to --com1
  std::string friendlyName;  // the adapter's name where Windows has one
};

// The ports of the registry's SERIALCOMM map, by number (COM2 before
// COM10), with the friendly names of the Ports device class.
std::vector<ComPortEntry> findComPorts();

// The listing printed by --list-ports, one port a line.
std::string comPortListing(std::vector<ComPortEntry> ports);

}  // namespace kz417
