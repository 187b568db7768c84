#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link/link_fault.h"

namespace kz417 {

// How the line is set: the speed alone. The rest is fixed for the download
// line: 8 data bits, no parity, 1 stop bit, no flow control, and raw, so
// every byte goes out unchanged.
struct LineSettings {
  long baud = 0;
  bool operator==(const LineSettings&) const = default;
};

// A serial device of the operating system, as the download line uses it:
// one device open at a time, one byte at a time. Each platform has its own
// (TtyDevice on Linux, a COM port through Win32 on Windows); DeviceUart
// drives it from the register writes.
//
// Deadlines are seconds on the Clock the device was made with; every call
// returns by its deadline (or a few milliseconds after), and the device's
// own short waits go through that Clock, so a fake clock runs them at once
// and a terminating signal cuts them short. A failed open leaves nothing
// open; after any other failed call the device stays open until release().
class SerialDevice {
 public:
  virtual ~SerialDevice() = default;

  // Opens the named device for exclusive use with these settings and DTR
  // and RTS off. Whatever was open before has been released.
  virtual std::optional<LinkFault> open(const std::string& device, const LineSettings& settings) = 0;
  // Sets the two modem lines; a device without them (a pseudo-terminal) is
  // no fault.
  virtual std::optional<LinkFault> setModemLines(bool dataTerminalReady, bool requestToSend) = 0;
  // Hands one byte to the device, waiting for room until the deadline.
  virtual std::optional<LinkFault> writeByte(std::uint8_t byte, double deadline) = 0;
  // Returns once everything written has left the device, or with
  // StoppedTakingData when it has not by the deadline.
  virtual std::optional<LinkFault> waitUntilSent(double deadline) = 0;
  // Lets the device go: what was handed to it is given until the deadline
  // to leave (an orderly end never throws a byte away), then whatever a
  // stalled or failed device still holds is discarded, and the device is
  // closed. Does nothing when none is open. Never fails and never throws.
  virtual void release(double drainDeadline) = 0;
};

}  // namespace kz417
