#pragma once

#include <string>
#include <string_view>

namespace kz417 {

// What each platform calls its serial ports; the Linux and Win32 twins of
// serial_ports.cpp define them, with the listing of the ports present.

// The devices COM1 and COM2 stand for until the command line names others.
extern const char* const defaultCom1Device;
extern const char* const defaultCom2Device;

// What a device's path begins with that the status bar leaves out (the
// "\\.\" of "\\.\COM3"); empty where paths have no such prefix.
extern const std::string_view devicePathPrefix;

// What a name given with --com1 or --com2 stands for here: the device, or
// why no device of this platform is meant by it (the words after "--com1
// 'NAME': ").
struct NamedDevice {
  std::string device;
  std::string refusal;  // empty when the name is taken
};
NamedDevice namedDevice(const std::string& name);

// The device a COM port (1 or 2) leads to when the command line names none,
// as present at this moment, so an adapter plugged in while the tool runs
// is found at the next set-up; empty where there is none. Never TAKEN, the
// device the other port is named for (empty: none is).
std::string defaultPortDevice(int portNumber, const std::string& taken);

// A device as the status bar names it: "none" for a port with nothing
// behind it; on Linux what a by-id link leads to (ttyUSB0 and ttyUSB1 tell
// two adapters apart where their by-id names begin alike).
std::string shownDevice(const std::string& device);

}  // namespace kz417
