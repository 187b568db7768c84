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
  // A serial link over Bluetooth ("Standard Serial over Bluetooth link"),
  // which many laptops carry: no wire to a display, and opening one may
  // wait seconds for a partner that is not there.
  bool bluetooth = false;
};

// The ports of the registry's SERIALCOMM map, with the friendly names of
// the Ports device class and whether Bluetooth enumerated them.
std::vector<ComPortEntry> findComPorts();

// The listing printed by --list-ports, one port a line.
std::string comPortListing(std::vector<ComPortEntry> ports);

// The ports COM1 and COM2 of the dialogue lead to when the command line
// names none, given the ports present: COM1 and COM2 themselves where they
// are present; for one that is not, the next other port present in the
// listing's order (a USB adapter at COM3). A Bluetooth link is never one of
// them, nor TAKEN, the port the other one is named for. Empty for a port
// with neither.
// defaultPortDevice (platform/serial_ports.h) asks it anew at every set-up.
std::array<std::string, 2> defaultComPorts(std::vector<ComPortEntry> present, std::string taken = "");

}  // namespace kz417
