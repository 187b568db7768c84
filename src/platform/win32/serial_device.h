#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "link/clock.h"
#include "link/serial_device.h"

namespace kz417 {

// A Windows COM port ("COM3", or "\\.\COM3" as it stands) as the download
// line's SerialDevice: the twin of the Linux tty device. Opened for
// exclusive use with CreateFileW, set with SetCommState to 4800 baud, 8N1,
// binary, with no flow control of any kind and DTR and RTS off, and read
// back. "Sent" is the driver's output queue (ClearCommError) polled with
// short waits on the Clock. Let go, the port has its own settings back.
// A named pipe ("\\.\pipe\NAME": the stand-in display's, kz417-monitor
// --pty's) stands in for a port, as a pseudo-terminal does on Linux.
class ComPortDevice : public SerialDevice {
 public:
  explicit ComPortDevice(Clock& clock);
  ~ComPortDevice() override;
  ComPortDevice(const ComPortDevice&) = delete;
  ComPortDevice& operator=(const ComPortDevice&) = delete;

  std::optional<LinkFault> open(const std::string& device, const LineSettings& settings) override;
  std::optional<LinkFault> setModemLines(bool dataTerminalReady, bool requestToSend) override;
  std::optional<LinkFault> writeByte(std::uint8_t byte, double deadline) override;
  std::optional<LinkFault> waitUntilSent(double deadline) override;
  void release(double drainDeadline) override;

  bool isOpen() const { return handle_ != nullptr; }

 private:
  LinkFault faultOf(LinkFaultKind kind, unsigned long error) const;
  // A write or queue error: a port that went away, or some other failure.
  LinkFault lineFault(unsigned long error) const;
  // A short wait on the clock, never past the deadline.
  void pause(double deadline);
  // The same, false when the run is ending and the wait was cut short.
  bool pauseWhileReleasing(double deadline);
  std::optional<LinkFault> openPipe(const std::wstring& path);

  Clock& clock_;
  void* handle_ = nullptr;
  bool pipe_ = false;  // a named pipe, not a port
  std::string name_;
  // The port's settings before open(), put back by release().
  DCB found_{};
  COMMTIMEOUTS foundTimeouts_{};
};

// Opens and lets go the named port as a set-up would, before anything is
// drawn: why a port named on the command line cannot be used, or nothing.
std::optional<LinkFault> checkComPort(const std::string& device, int portNumber);

// The path CreateFileW opens for a port as the operator names it: "COM3"
// and "com3" become "\\.\COM3" (the only form that reaches COM10 and
// above); a name that already starts with "\\.\" stays as it is.
std::wstring comPortPath(const std::string& device);

// The kind of fault for a Win32 error of CreateFileW.
LinkFaultKind comPortOpenFaultKind(unsigned long error);

// Windows' own words for a Win32 error, without the closing full stop.
std::string win32ErrorText(unsigned long error);

}  // namespace kz417
