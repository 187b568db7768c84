#pragma once

#include <termios.h>

#include <optional>
#include <string>

#include "link/clock.h"
#include "link/serial_device.h"
#include "platform/linux/device_open_fault.h"

namespace kz417 {

// A Linux serial device (a tty: /dev/ttyS*, /dev/ttyUSB*, a pseudo-terminal)
// as the download line's SerialDevice. Opened with O_NOCTTY and O_NONBLOCK,
// taken for exclusive use (flock, then TIOCEXCL), set raw through termios and
// read back, since tcsetattr succeeds when any one change took. "Sent" is
// the kernel's output queue (TIOCOUTQ) polled with short waits on the Clock.
// Let go, the device has its own settings back.
class TtyDevice : public SerialDevice {
 public:
  explicit TtyDevice(Clock& clock);
  ~TtyDevice() override;
  TtyDevice(const TtyDevice&) = delete;
  TtyDevice& operator=(const TtyDevice&) = delete;

  std::optional<LinkFault> open(const std::string& device, const LineSettings& settings) override;
  std::optional<LinkFault> setModemLines(bool dataTerminalReady, bool requestToSend) override;
  std::optional<LinkFault> writeByte(std::uint8_t byte, double deadline) override;
  std::optional<LinkFault> waitUntilSent(double deadline) override;
  void release(double drainDeadline) override;

  bool isOpen() const { return descriptor_ >= 0; }

 private:
  LinkFault faultOf(LinkFaultKind kind, int error) const;
  // A write or queue error: a device that went away, or some other failure.
  LinkFault lineFault(int error) const;
  bool hungUp() const;
  // A short wait on the clock, never past the deadline. The clock ends the
  // run from it on a terminating signal; while releasing, that only ends the
  // wait (false), since release() never throws.
  void pause(double deadline);
  bool pauseWhileReleasing(double deadline);

  Clock& clock_;
  int descriptor_ = -1;
  std::string path_;
  termios found_{};  // the device's settings before open(), put back by release()
};

// Whether the device can be opened and set up for the line now; it is let
// go again at once. For the devices named on the command line, at start.
std::optional<LinkFault> checkSerialDevice(const std::string& device, int portNumber);

}  // namespace kz417
