#include "platform/tty_uart.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "link/serial_port.h"
#include "platform/termination.h"

namespace kz417 {

namespace {

constexpr long uartInputRate = uartClockHz / 16;  // the line rate at divisor 1

struct LineSpeed {
  long baud;
  speed_t speed;
};

constexpr LineSpeed lineSpeeds[] = {
    {50, B50},     {75, B75},     {110, B110},     {150, B150},     {200, B200},     {300, B300},
    {600, B600},   {1200, B1200}, {1800, B1800},   {2400, B2400},   {4800, B4800},   {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

double monotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void shortSleep() {
  // Half a millisecond: a byte at 4800 baud takes 2.083 ms.
  const timespec pause{0, 500000};
  nanosleep(&pause, nullptr);
}

std::string reason(int error) { return std::strerror(error); }

// A pseudo-terminal and some drivers have no modem lines; that is no fault.
bool noModemLines(int error) { return error == ENOTTY || error == EINVAL; }

std::string secondsText(double seconds) {
  if (seconds == 1.0) return "1 second";
  char text[32];
  std::snprintf(text, sizeof text, "%g seconds", seconds);
  return text;
}

// The termios flags for what the line control register holds.
tcflag_t characterFormat(std::uint8_t lineControl) {
  static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  tcflag_t flags = sizes[lineControl & 0x03];
  if (lineControl & 0x04) flags |= CSTOPB;
  if (lineControl & 0x08) {
    flags |= PARENB;
    if (!(lineControl & 0x10)) flags |= PARODD;
    if (lineControl & 0x20) flags |= CMSPAR;
  }
  return flags;
}

constexpr tcflag_t formatFlags = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS | CREAD | CLOCAL;

std::string formatText(long baud, std::uint8_t lineControl) {
  const int dataBits = 5 + (lineControl & 0x03);
  const char* parity = !(lineControl & 0x08) ? "no parity" : (lineControl & 0x10) ? "even parity" : "odd parity";
  const char* stopBits = (lineControl & 0x04) ? "2 stop bits" : "1 stop bit";
  return std::to_string(baud) + " baud, " + std::to_string(dataBits) + " data bits, " + parity + ", " + stopBits;
}

// The terminal the operator is looking at: /dev/tty, or the device behind
// standard input, output or error. Its settings and bytes are the screen's.
bool isOwnTerminal(int fd) {
  struct stat device{};
  if (fstat(fd, &device) != 0) return false;
  if (device.st_rdev == makedev(5, 0)) return true;
  for (int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat terminal{};
    if (isatty(standard) && fstat(standard, &terminal) == 0 && S_ISCHR(terminal.st_mode) &&
        terminal.st_rdev == device.st_rdev)
      return true;
  }
  return false;
}

}  // namespace

std::string deviceOpenFault(const std::string& path, int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return "Cannot open " + path + ": " + reason(error) + " \xE2\x80\x94 the user needs to be in the dialout group";
    case EBUSY:
    case EWOULDBLOCK:
      return path + " is in use by another program";
    case ENOTTY:
    case EISDIR:
      return path + " is not a serial device";
    default:
      return "Cannot open " + path + ": " + reason(error);
  }
}

TtyUart::TtyUart(std::string com1Device, std::string com2Device)
    : com1Device_(std::move(com1Device)), com2Device_(std::move(com2Device)) {}

TtyUart::~TtyUart() { release(); }

std::optional<LinkFault> TtyUart::fault() const { return fault_; }

TtyUart::PortRegisters* TtyUart::registersAt(std::uint16_t address, std::uint16_t& offset, int& portNumber) {
  if (address >= com1BaseAddress && address < com1BaseAddress + 8) {
    offset = static_cast<std::uint16_t>(address - com1BaseAddress);
    portNumber = 1;
    return &com1_;
  }
  if (address >= com2BaseAddress && address < com2BaseAddress + 8) {
    offset = static_cast<std::uint16_t>(address - com2BaseAddress);
    portNumber = 2;
    return &com2_;
  }
  return nullptr;
}

const std::string& TtyUart::deviceFor(int portNumber) const { return portNumber == 2 ? com2Device_ : com1Device_; }

void TtyUart::writeRegister(std::uint16_t address, std::uint8_t value) {
  std::uint16_t offset = 0;
  int portNumber = 0;
  PortRegisters* registers = registersAt(address, offset, portNumber);
  if (!registers) return;  // no serial controller there
  const bool latchOpen = (registers->lineControl & divisorLatchAccess) != 0;
  switch (offset) {
    case divisorLowOffset:
      if (latchOpen) {
        registers->divisorLow = value;
      } else if (fault_) {
        // The device has failed: nothing more goes to it until the next set-up.
      } else if (portNumber != openPort_ || descriptor_ < 0) {
        failDevice("COM" + std::to_string(portNumber) + " has not been set up");
      } else {
        transmit(value);
      }
      break;
    case divisorHighOffset:
      (latchOpen ? registers->divisorHigh : registers->interruptEnable) = value;
      break;
    case lineControlOffset:
      registers->lineControl = value;
      // Closing the divisor latch completes a set-up: the device is opened
      // afresh and takes what the registers now hold.
      if (latchOpen && !(value & divisorLatchAccess)) applyLineSettings(portNumber, *registers);
      break;
    case modemControlOffset:
      registers->modemControl = value;
      if (portNumber == openPort_ && descriptor_ >= 0) applyModemLines(value);
      break;
    case 7:
      registers->scratch = value;
      break;
    default:
      break;  // the FIFO control and the status registers take nothing here
  }
}

std::uint8_t TtyUart::readRegister(std::uint16_t address) {
  std::uint16_t offset = 0;
  int portNumber = 0;
  PortRegisters* registers = registersAt(address, offset, portNumber);
  if (!registers) return 0xFF;  // nothing answers on an empty bus
  switch (offset) {
    case lineStatusOffset:
      if (portNumber == openPort_ && descriptor_ >= 0 && !fault_) waitUntilSent();
      // The holding register counts as empty once the kernel has sent what
      // was written, and also once the device has failed: the fault says why.
      return transmitHoldingEmpty;
    case lineControlOffset:
      return registers->lineControl;
    case modemControlOffset:
      return registers->modemControl;
    case divisorHighOffset:
      return (registers->lineControl & divisorLatchAccess) ? registers->divisorHigh : registers->interruptEnable;
    case divisorLowOffset:
      return (registers->lineControl & divisorLatchAccess) ? registers->divisorLow : 0;
    case 7:
      return registers->scratch;
    default:
      return 0;
  }
}

void TtyUart::applyLineSettings(int portNumber, const PortRegisters& registers) {
  release();
  fault_.reset();
  const std::string& path = deviceFor(portNumber);
  if (path.empty()) {
    fault_ = LinkFault{"No serial device is named for COM" + std::to_string(portNumber)};
    return;
  }

  const long divisor = registers.divisorHigh * 256L + registers.divisorLow;
  const LineSpeed* lineSpeed = nullptr;
  for (const LineSpeed& candidate : lineSpeeds)
    if (divisor > 0 && uartInputRate % divisor == 0 && uartInputRate / divisor == candidate.baud) lineSpeed = &candidate;
  if (!lineSpeed) {
    fault_ = LinkFault{path + " cannot be set to the line speed of divisor " + std::to_string(divisor)};
    return;
  }

  // Only a character device is ever opened: opening anything else could
  // have effects of its own, and nothing is written to it.
  struct stat status{};
  if (stat(path.c_str(), &status) != 0) {
    // Usually the wrong device for this machine (a USB adapter instead of
    // ttyS0): say how to name the right one.
    const int error = errno;
    std::string message = deviceOpenFault(path, error);
    if (error == ENOENT)
      message += "\nName the device with --com" + std::to_string(portNumber) +
                 " DEVICE; kz417-download --list-ports shows the serial devices present.";
    fault_ = LinkFault{std::move(message)};
    return;
  }
  if (!S_ISCHR(status.st_mode)) {
    fault_ = LinkFault{path + " is not a serial device"};
    return;
  }
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    fault_ = LinkFault{deviceOpenFault(path, errno)};
    return;
  }
  descriptor_ = fd;
  openPort_ = portNumber;
  if (!isatty(fd)) {
    failDevice(path + " is not a serial device");
    return;
  }
  if (isOwnTerminal(fd)) {
    failDevice(path + " is the terminal this program runs in, not a serial device");
    return;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    failDevice(errno == EWOULDBLOCK ? path + " is in use by another program"
                                    : "Cannot take " + path + " for exclusive use: " + reason(errno));
    return;
  }
  // Keeps other programs from opening it while it is ours (root passes).
  if (ioctl(fd, TIOCEXCL) != 0 && !noModemLines(errno)) {
    failDevice("Cannot take " + path + " for exclusive use: " + reason(errno));
    return;
  }
  tcflush(fd, TCIOFLUSH);

  termios wanted{};
  if (tcgetattr(fd, &wanted) != 0) {
    failDevice("Cannot read the line settings of " + path + ": " + reason(errno));
    return;
  }
  // Raw: no flow control, no translation of any byte, no echo, no signals.
  cfmakeraw(&wanted);
  wanted.c_iflag = 0;
  wanted.c_oflag = 0;
  wanted.c_lflag = 0;
  wanted.c_cflag &= ~formatFlags;
  wanted.c_cflag |= characterFormat(registers.lineControl) | CREAD | CLOCAL;
  wanted.c_cc[VMIN] = 0;
  wanted.c_cc[VTIME] = 0;
  cfsetospeed(&wanted, lineSpeed->speed);
  cfsetispeed(&wanted, lineSpeed->speed);

  const std::string format = formatText(lineSpeed->baud, registers.lineControl);
  // A driver may raise DTR and RTS as it takes new settings; the line wants
  // them off before and after.
  applyModemLines(0);
  if (fault_) return;
  if (tcsetattr(fd, TCSANOW, &wanted) != 0) {
    failDevice("Cannot set " + path + " to " + format + ": " + reason(errno));
    return;
  }
  // tcsetattr succeeds when any one change took; only reading back tells.
  termios taken{};
  if (tcgetattr(fd, &taken) != 0) {
    failDevice("Cannot read the line settings of " + path + ": " + reason(errno));
    return;
  }
  const bool sameSpeed = cfgetospeed(&taken) == lineSpeed->speed &&
                         (cfgetispeed(&taken) == lineSpeed->speed || cfgetispeed(&taken) == B0);
  if (!sameSpeed || taken.c_iflag != wanted.c_iflag || taken.c_oflag != wanted.c_oflag ||
      taken.c_lflag != wanted.c_lflag || (taken.c_cflag & formatFlags) != (wanted.c_cflag & formatFlags)) {
    failDevice(path + " did not take the line settings " + format);
    return;
  }
  applyModemLines(registers.modemControl);
}

void TtyUart::applyModemLines(std::uint8_t modemControl) {
  if (descriptor_ < 0 || fault_) return;
  int on = 0;
  int off = 0;
  ((modemControl & dataTerminalReady) ? on : off) |= TIOCM_DTR;
  ((modemControl & requestToSend) ? on : off) |= TIOCM_RTS;
  for (auto [request, lines] : {std::pair{TIOCMBIC, off}, std::pair{TIOCMBIS, on}}) {
    if (lines == 0) continue;
    if (ioctl(descriptor_, request, &lines) != 0 && !noModemLines(errno)) {
      failDevice("Cannot set the modem lines of " + deviceFor(openPort_) + ": " + reason(errno));
      return;
    }
  }
}

void TtyUart::transmit(std::uint8_t byte) {
  if (descriptor_ < 0 || fault_) return;
  const std::string& path = deviceFor(openPort_);
  const double deadline = monotonicSeconds() + byteTimeout_;
  for (;;) {
    // A terminating signal ends the run here too; the destructor releases
    // the device on the way out.
    throwIfTerminationRequested();
    const ssize_t written = write(descriptor_, &byte, 1);
    if (written == 1) return;
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      failDevice("The serial device " + path + " stopped taking data (" + reason(errno) + ")");
      return;
    }
    // Full: wait for room, but not for ever.
    const double left = deadline - monotonicSeconds();
    if (left <= 0) {
      failDevice("The serial device " + path + " stopped taking data (nothing was sent for " +
                 secondsText(byteTimeout_) + ")");
      return;
    }
    pollfd watch{descriptor_, POLLOUT, 0};
    const int waitMs = left < 0.05 ? 1 + static_cast<int>(left * 1000) : 50;
    if (poll(&watch, 1, waitMs) > 0 && (watch.revents & (POLLHUP | POLLNVAL))) {
      failDevice("The serial device " + path + " stopped taking data (the device hung up)");
      return;
    }
  }
}

void TtyUart::waitUntilSent() {
  const std::string& path = deviceFor(openPort_);
  const double deadline = monotonicSeconds() + byteTimeout_;
  for (;;) {
    throwIfTerminationRequested();
    int queued = 0;
    if (ioctl(descriptor_, TIOCOUTQ, &queued) != 0) {
      if (noModemLines(errno)) return;  // the driver cannot say; the pauses pace the line
      failDevice("The serial device " + path + " stopped taking data (" + reason(errno) + ")");
      return;
    }
    if (queued == 0) return;
    pollfd watch{descriptor_, 0, 0};
    if (poll(&watch, 1, 0) > 0 && (watch.revents & (POLLHUP | POLLNVAL))) {
      failDevice("The serial device " + path + " stopped taking data (the device hung up)");
      return;
    }
    if (monotonicSeconds() >= deadline) {
      failDevice("The serial device " + path + " stopped taking data (nothing was sent for " +
                 secondsText(byteTimeout_) + ")");
      return;
    }
    shortSleep();
  }
}

void TtyUart::failDevice(std::string message) {
  fault_ = LinkFault{std::move(message)};
  // What is still queued will not go out; dropping it keeps close() from
  // waiting on a stalled device.
  if (descriptor_ >= 0) tcflush(descriptor_, TCOFLUSH);
  release();
}

void TtyUart::release() {
  if (descriptor_ < 0) return;
  // close() waits until queued output has gone, on a serial driver for up to
  // its closing_wait (30 seconds unless set otherwise): a run ended by a
  // signal while the adapter is stalled would hang that long. Only one byte
  // is ever queued, so what has not gone after a few byte times never will.
  const double deadline = monotonicSeconds() + 0.05;
  int queued = 0;
  while (ioctl(descriptor_, TIOCOUTQ, &queued) == 0 && queued > 0 && monotonicSeconds() < deadline) shortSleep();
  tcflush(descriptor_, TCOFLUSH);
  flock(descriptor_, LOCK_UN);
  ioctl(descriptor_, TIOCNXCL);
  close(descriptor_);
  descriptor_ = -1;
  openPort_ = 0;
}

}  // namespace kz417
