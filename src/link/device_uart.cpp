// The register writes of the download line turned into serial device calls.
#include "link/device_uart.h"

#include <utility>

#include "link/serial_port.h"

namespace kz417 {

namespace {

constexpr long uartInputRate = uartClockHz / 16;  // the line rate at divisor 1

// The port (1 or 2) and the register offset of an I/O address; port 0 when
// no serial controller answers there.
std::pair<int, std::uint16_t> portAt(std::uint16_t address) {
  for (int port : {1, 2}) {
    const std::uint16_t base = port == 1 ? com1BaseAddress : com2BaseAddress;
    if (address >= base && address < base + 8) return {port, static_cast<std::uint16_t>(address - base)};
  }
  return {0, 0};
}

}  // namespace

DeviceUart::DeviceUart(SerialDevice& device, Clock& clock, PortDevices portDevices)
    : device_(device), clock_(clock), portDevices_(std::move(portDevices)) {}

DeviceUart::DeviceUart(SerialDevice& device, Clock& clock, std::string com1Device, std::string com2Device)
    : DeviceUart(device, clock, [com1 = std::move(com1Device), com2 = std::move(com2Device)](int port) {
        return port == 2 ? com2 : com1;
      }) {}

DeviceUart::~DeviceUart() { release(); }

std::optional<LinkFault> DeviceUart::fault() const { return fault_; }

void DeviceUart::release() {
  if (openPort_ == 0) return;
  device_.release(clock_.now() + byteTimeout_);
  openPort_ = 0;
}

void DeviceUart::fail(LinkFault fault) {
  if (fault.portNumber == 0) fault.portNumber = openPort_;
  if (fault.kind == LinkFaultKind::StoppedTakingData) fault.stalledSeconds = byteTimeout_;
  fault_ = std::move(fault);
  if (openPort_ != 0) device_.release(clock_.now());  // nothing more will leave a failed device
  openPort_ = 0;
}

void DeviceUart::writeRegister(std::uint16_t address, std::uint8_t value) {
  const auto [portNumber, offset] = portAt(address);
  if (portNumber == 0) return;  // no serial controller there
  PortRegisters& registers = ports_[portNumber - 1];
  const bool latchOpen = (registers.lineControl & divisorLatchAccess) != 0;
  switch (offset) {
    case divisorLowOffset:
      if (latchOpen) {
        registers.divisorLow = value;
      } else if (fault_) {
        // The device has failed: nothing more goes to it until the next set-up.
      } else if (portNumber != openPort_) {
        fail(LinkFault{LinkFaultKind::NotSetUp, portDevices_(portNumber), portNumber});
      } else if (auto failed = device_.writeByte(value, clock_.now() + byteTimeout_)) {
        fail(std::move(*failed));
      }
      break;
    case divisorHighOffset:
      if (latchOpen) registers.divisorHigh = value;  // else the interrupt enable register, which stays off
      break;
    case lineControlOffset:
      registers.lineControl = value;
      if (latchOpen && !(value & divisorLatchAccess)) setUp(portNumber, registers);
      break;
    case modemControlOffset:
      registers.modemControl = value;
      if (portNumber == openPort_ && !fault_) {
        if (auto failed = device_.setModemLines(value & dataTerminalReady, value & requestToSend))
          fail(std::move(*failed));
      }
      break;
    default:
      break;  // nothing the download line writes
  }
}

std::uint8_t DeviceUart::readRegister(std::uint16_t address) {
  const auto [portNumber, offset] = portAt(address);
  if (portNumber == 0) return 0xFF;  // nothing answers on an empty bus
  if (offset != lineStatusOffset) return 0;
  if (portNumber == openPort_ && !fault_) {
    if (auto failed = device_.waitUntilSent(clock_.now() + byteTimeout_)) fail(std::move(*failed));
  }
  // Empty once the device has sent what was written, and also once it has
  // failed: the fault says why.
  return transmitHoldingEmpty;
}

void DeviceUart::setUp(int portNumber, const PortRegisters& registers) {
  release();
  fault_.reset();
  const std::string name = portDevices_(portNumber);
  LinkFault refused{LinkFaultKind::SettingsRefused, name, portNumber};
  if (name.empty()) return fail(LinkFault{LinkFaultKind::NotNamed, "", portNumber});
  const long divisor = registers.divisorHigh * 256L + registers.divisorLow;
  // The device takes 8N1 alone, at a speed that is a whole number of baud.
  if (divisor == 0 || uartInputRate % divisor != 0 ||
      (registers.lineControl & ~divisorLatchAccess) != eightDataBitsNoParityOneStop)
    return fail(std::move(refused));
  if (auto failed = device_.open(name, LineSettings{uartInputRate / divisor})) {
    failed->portNumber = portNumber;
    fault_ = std::move(failed);  // nothing is open
    return;
  }
  openPort_ = portNumber;
  if (auto failed = device_.setModemLines(registers.modemControl & dataTerminalReady,
                                          registers.modemControl & requestToSend))
    fail(std::move(*failed));
}

}  // namespace kz417
