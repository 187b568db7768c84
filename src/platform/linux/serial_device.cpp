#include "platform/linux/serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "link/serial_port.h"
#include "platform/linux/clock.h"
#include "platform/linux/own_terminal.h"
#include "platform/linux/tty_line_format.h"

namespace kz417 {

namespace {

// Half a millisecond between looks at a queue: a byte at 4800 baud takes
// 2.083 ms.
constexpr double queueLookInterval = 0.0005;

// A pseudo-terminal and some drivers have no modem lines; that is no fault.
bool noModemLines(int error) { return error == ENOTTY || error == EINVAL; }

// Sets DTR and RTS; 0, or the errno of the ioctl that failed.
int setLines(int fd, bool dataTerminalReady, bool requestToSend) {
  int on = 0;
  int off = 0;
  (dataTerminalReady ? on : off) |= TIOCM_DTR;
  (requestToSend ? on : off) |= TIOCM_RTS;
  for (auto [request, lines] : {std::pair{TIOCMBIC, off}, std::pair{TIOCMBIS, on}}) {
    if (lines == 0) continue;
    if (ioctl(fd, request, &lines) != 0 && !noModemLines(errno)) return errno;
  }
  return 0;
}

}  // namespace

std::optional<LinkFault> checkSerialDevice(const std::string& device, int portNumber) {
  MonotonicClock clock;
  TtyDevice tty(clock);
  std::optional<LinkFault> fault = tty.open(device, LineSettings{lineRateBaud});
  if (fault) fault->portNumber = portNumber;
  tty.release(clock.now());
  return fault;
}

TtyDevice::TtyDevice(Clock& clock) : clock_(clock) {}

TtyDevice::~TtyDevice() { release(clock_.now()); }

LinkFault TtyDevice::faultOf(LinkFaultKind kind, int error) const {
  return LinkFault{kind, path_, 0, error, error != 0 ? std::strerror(error) : ""};
}

LinkFault TtyDevice::lineFault(int error) const {
  const bool wentAway = error == EIO || error == ENXIO || error == ENODEV || error == EPIPE;
  return faultOf(wentAway ? LinkFaultKind::Unplugged : LinkFaultKind::DeviceFailed, error);
}

bool TtyDevice::hungUp() const {
  pollfd watch{descriptor_, 0, 0};
  return poll(&watch, 1, 0) > 0 && (watch.revents & (POLLHUP | POLLNVAL | POLLERR));
}

void TtyDevice::pause(double deadline) {
  clock_.waitUntil(std::min(clock_.now() + queueLookInterval, deadline));
}

bool TtyDevice::pauseWhileReleasing(double deadline) {
  try {
    pause(deadline);
    return true;
  } catch (...) {
    return false;  // the run is ending: no more waiting
  }
}

std::optional<LinkFault> TtyDevice::open(const std::string& device, const LineSettings& settings) {
  release(clock_.now());
  path_ = device;
  // Only a character device is ever opened: opening anything else could
  // have effects of its own, and nothing is written to it.
  struct stat status{};
  if (stat(device.c_str(), &status) != 0) return deviceOpenFault(device, errno);
  if (!S_ISCHR(status.st_mode)) return faultOf(LinkFaultKind::NotSerialDevice, 0);
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return deviceOpenFault(device, errno);

  // From here on a fault closes the device again, with nothing written.
  std::optional<termios> changed;  // the settings found, once they were changed
  auto refuse = [&](LinkFault fault) {
    if (changed) tcsetattr(fd, TCSANOW, &*changed);
    flock(fd, LOCK_UN);
    close(fd);
    return fault;
  };
  if (!isatty(fd)) return refuse(faultOf(LinkFaultKind::NotSerialDevice, 0));
  if (isOwnTerminal(fd)) return refuse(faultOf(LinkFaultKind::OwnTerminal, 0));
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    return refuse(faultOf(error == EWOULDBLOCK ? LinkFaultKind::InUse : LinkFaultKind::CannotOpen, error));
  }
  // Keeps other programs from opening it while it is ours (root passes).
  if (ioctl(fd, TIOCEXCL) != 0 && !noModemLines(errno)) return refuse(faultOf(LinkFaultKind::CannotOpen, errno));
  // Input only: the line is one-way. Output queued here is a byte of an
  // earlier set-up still on its way, and discarding it on a pseudo-terminal
  // deletes what the far end has not read yet.
  tcflush(fd, TCIFLUSH);

  if (settings.baud != lineRateBaud) return refuse(faultOf(LinkFaultKind::SettingsRefused, 0));
  constexpr speed_t speed = B4800;
  termios found{};
  if (tcgetattr(fd, &found) != 0) return refuse(faultOf(LinkFaultKind::SettingsRefused, errno));
  termios wanted = found;
  setRawLine(wanted, speed);
  // Nothing is read: a read would not wait.
  wanted.c_cc[VMIN] = 0;
  wanted.c_cc[VTIME] = 0;

  // A driver may raise DTR and RTS as it takes new settings; the line wants
  // them off before and after.
  if (const int error = setLines(fd, false, false)) return refuse(faultOf(LinkFaultKind::SettingsRefused, error));
  changed = found;
  if (tcsetattr(fd, TCSANOW, &wanted) != 0) return refuse(faultOf(LinkFaultKind::SettingsRefused, errno));
  termios taken{};
  if (tcgetattr(fd, &taken) != 0) return refuse(faultOf(LinkFaultKind::SettingsRefused, errno));
  if (!sameRawLine(taken, wanted)) return refuse(faultOf(LinkFaultKind::SettingsRefused, 0));
  if (const int error = setLines(fd, false, false)) return refuse(faultOf(LinkFaultKind::SettingsRefused, error));
  descriptor_ = fd;
  found_ = found;
  return std::nullopt;
}

std::optional<LinkFault> TtyDevice::setModemLines(bool dataTerminalReady, bool requestToSend) {
  if (descriptor_ < 0) return faultOf(LinkFaultKind::NotSetUp, 0);
  if (const int error = setLines(descriptor_, dataTerminalReady, requestToSend))
    return faultOf(LinkFaultKind::SettingsRefused, error);
  return std::nullopt;
}

std::optional<LinkFault> TtyDevice::writeByte(std::uint8_t byte, double deadline) {
  if (descriptor_ < 0) return faultOf(LinkFaultKind::NotSetUp, 0);
  for (;;) {
    const ssize_t written = write(descriptor_, &byte, 1);
    if (written == 1) return std::nullopt;
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return lineFault(errno);
    // Full: wait for room, but not for ever.
    if (hungUp()) return faultOf(LinkFaultKind::Unplugged, 0);
    if (clock_.now() >= deadline) return faultOf(LinkFaultKind::StoppedTakingData, 0);
    pause(deadline);  // a terminating signal ends the run from here
  }
}

std::optional<LinkFault> TtyDevice::waitUntilSent(double deadline) {
  if (descriptor_ < 0) return faultOf(LinkFaultKind::NotSetUp, 0);
  for (;;) {
    int queued = 0;
    if (ioctl(descriptor_, TIOCOUTQ, &queued) != 0) {
      if (noModemLines(errno)) return std::nullopt;  // the driver cannot say; the pauses pace the line
      return lineFault(errno);
    }
    if (queued == 0) return std::nullopt;
    if (hungUp()) return faultOf(LinkFaultKind::Unplugged, 0);
    if (clock_.now() >= deadline) return faultOf(LinkFaultKind::StoppedTakingData, 0);
    pause(deadline);  // a terminating signal ends the run from here
  }
}

void TtyDevice::release(double drainDeadline) {
  if (descriptor_ < 0) return;
  // What was handed to the device may still be on its way: give it until
  // the deadline. close() would wait for it too, on a serial driver for up
  // to its closing_wait (30 seconds unless set otherwise), so whatever a
  // stalled device still holds after that is discarded. Nothing is
  // discarded when nothing is queued: a pseudo-terminal reports an empty
  // queue while its last byte is still on the way to the far end.
  int queued = 0;
  bool known = ioctl(descriptor_, TIOCOUTQ, &queued) == 0;
  while (known && queued > 0 && clock_.now() < drainDeadline && !hungUp() && pauseWhileReleasing(drainDeadline))
    known = ioctl(descriptor_, TIOCOUTQ, &queued) == 0;
  const bool drained = known && queued == 0;
  if (!drained) tcflush(descriptor_, TCOFLUSH);
  // The device as it was found, once nothing of ours is on its way. An
  // empty queue is the kernel's; the last bytes may still sit in the UART's
  // or the USB adapter's own buffer, which a new speed set at once would
  // send garbled: TCSADRAIN waits for the driver to report them out (a
  // pseudo-terminal reports that at once). A signal cuts that wait short.
  if (!drained || tcsetattr(descriptor_, TCSADRAIN, &found_) != 0) tcsetattr(descriptor_, TCSANOW, &found_);
  flock(descriptor_, LOCK_UN);
  ioctl(descriptor_, TIOCNXCL);
  close(descriptor_);
  descriptor_ = -1;
}

}  // namespace kz417
