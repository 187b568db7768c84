#include "platform/linux/receiving_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <utility>

#include "link/frame_decoder.h"
#include "link/link_fault.h"
#include "platform/linux/clock.h"
#include "platform/linux/own_terminal.h"
#include "platform/linux/receiver_settings.h"
#include "platform/linux/serial_device.h"

namespace kz417 {
namespace {

std::string reason(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// Every byte as it came off the line.
std::optional<std::string> setRaw(int fd, const std::string& path) {
  return setUpReceiver(fd, path, B4800, "4800 baud 8N1 raw");
}

}  // namespace

ReceivingLine::ReceivingLine(ReceivingLine&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      slaveFd_(std::exchange(other.slaveFd_, -1)),
      locked_(std::exchange(other.locked_, false)),
      live_(other.live_),
      original_(std::exchange(other.original_, std::nullopt)),
      path_(std::move(other.path_)),
      error_(std::move(other.error_)) {}

ReceivingLine::~ReceivingLine() {
  if (fd_ >= 0) {
    if (original_) tcsetattr(fd_, TCSANOW, &*original_);
    if (locked_) flock(fd_, LOCK_UN);
    close(fd_);
  }
  if (slaveFd_ >= 0) close(slaveFd_);
}

std::variant<ReceivingLine, std::string> ReceivingLine::openDevice(const std::string& path) {
  if (path == "-") {
    int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return reason("Cannot read standard input", errno);
    return ReceivingLine(fd, -1, path);
  }
  int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return linkFaultText(deviceOpenFault(path, errno));
  ReceivingLine line(fd, -1, path);
  if (isatty(fd)) {
    // Raw mode on the operator's own terminal would swallow their keys.
    if (isOwnTerminal(fd)) return linkFaultText(LinkFault(LinkFaultKind::OwnTerminal, path));
    line.live_ = true;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return path + " is in use by another program";
      return reason("Cannot lock " + path, errno);
    }
    line.locked_ = true;
    termios original{};
    if (tcgetattr(fd, &original) == 0) line.original_ = original;
    if (auto failed = setRaw(fd, path)) return *failed;
  }
  return line;
}

std::variant<ReceivingLine, std::string> ReceivingLine::openPseudoTerminal() {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return reason("Cannot create a pseudo-terminal", errno);
  ReceivingLine line(master, -1, "");
  char name[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    return reason("Cannot set up a pseudo-terminal", errno);
  }
  line.path_ = name;
  line.live_ = true;
  line.slaveFd_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (line.slaveFd_ < 0) return reason("Cannot open " + line.path_, errno);
  if (auto failed = setRaw(line.slaveFd_, line.path_)) return *failed;
  if (fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) != 0) {
    return reason("Cannot set up a pseudo-terminal", errno);
  }
  return line;
}

bool ReceivingLine::receive(FrameDecoder& decoder, int timeoutMilliseconds) {
  MonotonicClock clock;
  pollfd ready{fd_, POLLIN, 0};
  int polled = poll(&ready, 1, timeoutMilliseconds);
  if (polled < 0 && errno != EINTR) {
    error_ = reason("Cannot read " + path_, errno);
    return false;
  }
  if (polled > 0 && (ready.revents & POLLNVAL) != 0) {
    error_ = "Cannot read " + path_ + ": not open";
    return false;
  }
  if (polled > 0) {
    std::uint8_t bytes[256];
    ssize_t count = read(fd_, bytes, sizeof bytes);
    if (count == 0) return false;
    if (count < 0 && errno != EAGAIN && errno != EINTR) {
      error_ = reason("Cannot read " + path_, errno);
      return false;
    }
    // Bytes read together arrived no later than now: every stamp is late,
    // some by more than others, which is what the pause check allows for.
    const double now = clock.now();
    for (ssize_t i = 0; i < count; ++i) decoder.feed(bytes[i], now);
  }
  decoder.quiet(clock.now());
  return true;
}

}  // namespace kz417
