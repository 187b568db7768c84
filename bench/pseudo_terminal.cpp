/*
 * Creates a pseudo-terminal pair of a given size, and supplies the monotonic clock and the
 * complete write that go with it. The constructor opens the master, unlocks and opens the slave,
 * and leaves the master non-blocking. Failures of the calls that are checked become exceptions
 * carrying the text of errno.
 */
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace kz417::bench {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

double monotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

PseudoTerminal::PseudoTerminal(int rows, int columns) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) fail("Cannot create a pseudo-terminal");
  char name[128];
  if (grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name, sizeof name) != 0) {
    fail("Cannot set up a pseudo-terminal");
  }
  slavePath_ = name;
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the benchmark itself.
  slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) fail("Cannot open " + slavePath_);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
  // Non-blocking, so a reader can drain the master until read() fails instead of hanging;
  // writeAll() copes with the same flag when the buffer is full.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal() {
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

void PseudoTerminal::makeRaw() {
  termios settings{};
  if (tcgetattr(slave_, &settings) != 0) fail("Cannot read the settings of " + slavePath_);
  cfmakeraw(&settings);
  if (tcsetattr(slave_, TCSANOW, &settings) != 0) fail("Cannot set up " + slavePath_);
}

void writeAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // Sleeps until there is room, 100 ms at most, then tries again whatever poll() said. There
        // is no overall deadline: the call lasts until the other side reads.
        pollfd ready{fd, POLLOUT, 0};
        poll(&ready, 1, 100);
        continue;
      }
      fail("Cannot write to a pseudo-terminal");
    }
    // write() may take only part of the bytes; the loop goes on with the rest.
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

}  // namespace kz417::bench
