#pragma once

#include <array>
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

// The ports COM1 and COM2 of the dialogue lead to when the command line
// names none, given the ports present: COM1 and COM2 themselves where they
// are present; for one that is not, the next other port present in the
// listing's order (a USB adapter at COM3). Empty for a port with neither.
// defaultPortDevice (platform/serial_ports.h) asks it anew at every set-up.
std::array<std::string, 2> defaultComPorts(std::vector<ComPortEntry> present);

}  // namespace kz417
