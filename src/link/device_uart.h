#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "link/clock.h"
#include "link/serial_device.h"
#include "link/uart.h"

namespace kz417 {

// The serial controller's registers applied to a serial device of the
// operating system: COM1's base address leads to one device, COM2's to
// another. Only what the download line writes is modelled, per port: the
// divisor latch (low and high byte), line control and modem control.
//
//  - Closing the divisor latch completes a set-up: the port's device is
//    opened afresh (the one open before is released) with the speed the
//    divisor gives (1843200 / 16 / divisor) and 8N1, then takes the modem
//    lines the register holds. Any other character format is refused.
//  - Modem control sets DTR (bit 0) and RTS (bit 1) on the open device of
//    that port.
//  - A write to the transmit holding register is one byte written.
//  - A read of the line status waits until the device has sent it, then
//    reports the holding register empty (bit 5).
//
// Every wait is bounded by the byte timeout (byteTakenWithin unless set) on
// the Clock. A device that fails or stalls becomes fault(): it is released
// at once, discarding what it still holds, and later writes do nothing until
// the next set-up. At the end the device is released in order: what was
// handed to it is drained, never discarded.
class DeviceUart : public Uart {
 public:
  // The device named for a COM port (1 or 2), asked at every set-up, so a
  // device that appears while the run waits is found; empty for none.
  using PortDevices = std::function<std::string(int portNumber)>;

  DeviceUart(SerialDevice& device, Clock& clock, PortDevices portDevices);
  DeviceUart(SerialDevice& device, Clock& clock, std::string com1Device, std::string com2Device);
  ~DeviceUart() override;
  DeviceUart(const DeviceUart&) = delete;
  DeviceUart& operator=(const DeviceUart&) = delete;

  void writeRegister(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t readRegister(std::uint16_t address) override;
  std::optional<LinkFault> fault() const override;

  // How long one byte may take to leave before the device counts as stalled.
  void setByteTimeout(double seconds) { byteTimeout_ = seconds; }
  // The port whose device is open, 0 for none.
  int openPort() const { return openPort_; }
  // Lets the device go as at the end of the run (drained, not discarded).
  void release();

 private:
  struct PortRegisters {
    std::uint8_t divisorLow = 0;
    std::uint8_t divisorHigh = 0;
    std::uint8_t lineControl = 0;
    std::uint8_t modemControl = 0;
  };

  void setUp(int portNumber, const PortRegisters& registers);
  void fail(LinkFault fault);

  SerialDevice& device_;
  Clock& clock_;
  PortDevices portDevices_;
  PortRegisters ports_[2];
  int openPort_ = 0;
  std::optional<LinkFault> fault_;
  double byteTimeout_ = byteTakenWithin;
};

}  // namespace kz417
