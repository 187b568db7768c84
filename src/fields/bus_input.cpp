#include "fields/bus_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "link/link_fault.h"
#include "platform/linux/device_open_fault.h"
#include "platform/linux/own_terminal.h"
#include "platform/linux/receiver_settings.h"

namespace kz417 {
namespace {

struct BaudRate {
  int rate;
  speed_t speed;
};

constexpr std::array<BaudRate, 6> baudRates{{
    {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}}};

std::string reason(const std::string& what, int error) { return what + ": " + std::strerror(error); }

}  // namespace

BusInput::BusInput(BusInput&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      locked_(std::exchange(other.locked_, false)),
      original_(std::exchange(other.original_, std::nullopt)),
      path_(std::move(other.path_)),
      error_(std::move(other.error_)) {}

BusInput::~BusInput() {
  if (fd_ < 0) return;
  if (original_) tcsetattr(fd_, TCSANOW, &*original_);
  if (locked_) flock(fd_, LOCK_UN);
  close(fd_);
}

bool BusInput::knownBaud(int baud) {
  for (const BaudRate& known : baudRates)
    if (known.rate == baud) return true;
  return false;
}

std::variant<BusInput, std::string> BusInput::open(const std::string& path, int baud) {
  if (path == "-") {
    // Standard input is read as it is, even a terminal: its settings are
    // the operator's.
    const int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return reason("Cannot read standard input", errno);
    return BusInput(fd, "standard input");
  }
  // Read only: the bus belongs to its talkers, and nothing is ever sent.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    // Who may open the device, in kz417-download's and kz417-monitor's words.
    if (error == EACCES || error == EPERM) return linkFaultText(deviceOpenFault(path, error));
    return reason("Cannot open " + path, error);
  }
  BusInput input(fd, path);
  if (!isatty(fd)) return input;
  if (isOwnTerminal(fd))
    return path + " is the terminal this program runs in, not a serial device on the bus (\"-\" reads what is typed)";
  // Two readers of one device would each get part of the bytes.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return path + " is in use by another program";
    return reason("Cannot lock " + path, errno);
  }
  input.locked_ = true;
  termios original{};
  if (tcgetattr(fd, &original) != 0) return reason("Cannot read the settings of " + path, errno);
  input.original_ = original;
  speed_t speed = B4800;
  for (const BaudRate& known : baudRates)
    if (known.rate == baud) speed = known.speed;
  // Every byte as it came off the bus.
  if (auto failed = setUpReceiver(fd, path, speed, "8N1 raw at that baud rate")) return *failed;
  return input;
}

bool BusInput::read(std::string& bytes, int timeoutMilliseconds) {
  pollfd ready{fd_, POLLIN, 0};
  const int polled = poll(&ready, 1, timeoutMilliseconds);
  if (polled < 0) {
    if (errno == EINTR) return true;
    error_ = reason("Cannot read " + path_, errno);
    return false;
  }
  if (polled == 0) return true;
  if ((ready.revents & POLLNVAL) != 0) {
    error_ = "Cannot read " + path_ + ": not open";
    return false;
  }
  std::array<char, 4096> buffer{};
  const ssize_t count = ::read(fd_, buffer.data(), buffer.size());
  if (count == 0) {
    // A raw device has no end of input of its own: it was hung up, as a
    // USB adapter pulled out.
    if (isDevice()) error_ = "Cannot read " + path_ + ": the device hung up";
    return false;
  }
  if (count < 0) {
    if (errno == EAGAIN || errno == EINTR) return true;
    error_ = reason("Cannot read " + path_, errno);
    return false;
  }
  bytes.append(buffer.data(), static_cast<std::size_t>(count));
  return true;
}

}  // namespace kz417
