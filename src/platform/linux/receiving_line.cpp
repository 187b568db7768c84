// The receiving end of a line on Linux: a tty set through termios, a
// pseudo-terminal of our own, or any other readable file, waited on with
// the wait that a stop signal cuts short (termination.h).
#include "platform/receiving_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "link/link_fault.h"
#include "platform/linux/clock.h"
#include "platform/linux/device_open_fault.h"
#include "platform/linux/latency_timer.h"
#include "platform/linux/own_terminal.h"
#include "platform/linux/receiver_settings.h"
#include "platform/linux/termination.h"

namespace kz417 {
namespace {

std::string reason(const std::string& what, int error) { return what + ": " + std::strerror(error); }

struct BaudRate {
  int rate;
  speed_t speed;
};

constexpr std::array<BaudRate, receivingBaudRates.size()> baudSpeeds{{
    {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}}};
// termios names each speed: the list is receivingBaudRates', in its order.
static_assert([] {
  for (std::size_t i = 0; i < baudSpeeds.size(); ++i)
    if (baudSpeeds[i].rate != receivingBaudRates[i]) return false;
  return true;
}());

speed_t speedOf(int baud) {
  for (const BaudRate& known : baudSpeeds)
    if (known.rate == baud) return known.speed;
  return B4800;
}

}  // namespace

struct ReceivingLine::System {
  int fd = -1;
  int slaveFd = -1;  // a pseudo-terminal's slave, kept open for the sending side
  bool locked = false;
  std::optional<termios> original;  // a device's settings before, put back at the end

  ~System() {
    if (fd >= 0) {
      if (original) tcsetattr(fd, TCSANOW, &*original);
      if (locked) flock(fd, LOCK_UN);
      close(fd);
    }
    if (slaveFd >= 0) close(slaveFd);
  }
};

// Defined where System is whole, each member moved as it is.
ReceivingLine::ReceivingLine(std::unique_ptr<System> system, std::string path)
    : system_(std::move(system)), path_(std::move(path)) {}

ReceivingLine::ReceivingLine(ReceivingLine&&) noexcept = default;

ReceivingLine::~ReceivingLine() = default;

std::variant<ReceivingLine, std::string> ReceivingLine::open(const std::string& source, int baud,
                                                             const std::string& carries) {
  auto system = std::make_unique<System>();
  if (source == "-") {
    // Standard input is read as it is, even a terminal: its settings are
    // the operator's.
    system->fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (system->fd < 0) return reason("Cannot read standard input", errno);
    return ReceivingLine(std::move(system), source);
  }
  // Read only: nothing is ever sent on the line.
  system->fd = ::open(source.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (system->fd < 0) {
    const int error = errno;
    // A device, and who may open any file, in kz417-download's words, with
    // what to do; a recording as the system says it.
    if (error == EACCES || error == EPERM || source.starts_with("/dev/"))
      return linkFaultText(deviceOpenFault(source, error));
    return reason("Cannot open " + source, error);
  }
  const int fd = system->fd;
  ReceivingLine line(std::move(system), source);
  if (!isatty(fd)) return line;
  // Raw mode on the operator's own terminal would swallow their keys.
  if (isOwnTerminal(fd))
    return source + " is the terminal this program runs in, not a serial device on " + carries +
           " (\"-\" reads what is typed)";
  line.live_ = true;
  // Two readers of one device would each get part of the bytes.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return linkFaultText(LinkFault(LinkFaultKind::InUse, source));
    return reason("Cannot lock " + source, errno);
  }
  line.system_->locked = true;
  termios original{};
  if (tcgetattr(fd, &original) != 0) return reason("Cannot read the settings of " + source, errno);
  line.system_->original = original;
  // Every byte as it came off the line.
  if (auto failed = setUpReceiver(fd, source, speedOf(baud), std::to_string(baud) + " baud 8N1 raw")) return *failed;
  line.latencyTimer_ = findLatencyTimer(source);
  return line;
}

std::variant<ReceivingLine, std::string> ReceivingLine::openPseudoTerminal() {
  auto system = std::make_unique<System>();
  system->fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (system->fd < 0) return reason("Cannot create a pseudo-terminal", errno);
  const int master = system->fd;
  char name[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    return reason("Cannot set up a pseudo-terminal", errno);
  }
  ReceivingLine line(std::move(system), name);
  line.live_ = true;
  line.system_->slaveFd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (line.system_->slaveFd < 0) return reason("Cannot open " + line.path_, errno);
  if (auto failed = setUpReceiver(line.system_->slaveFd, line.path_, B4800, "4800 baud 8N1 raw")) return *failed;
  if (fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) != 0) {
    return reason("Cannot set up a pseudo-terminal", errno);
  }
  return line;
}

bool ReceivingLine::read(std::string& bytes, int timeoutMilliseconds, ReadMoments* moments) {
  const int fd = system_->fd;
  // Cut short by a stop signal as every wait of the three programs is: a
  // Ctrl-C that comes just before the wait ends it at once too.
  const double deadline = now() + timeoutMilliseconds / 1000.0;
  // A look first: bytes already there came while the reader was elsewhere,
  // and when, nothing shows.
  const double looked = now();
  pollfd there{fd, POLLIN, 0};
  const bool waited = poll(&there, 1, 0) == 0;
  if (waited) {
    seenEmpty_ = looked;
    const InputWait wait = waitForInputUnlessTerminated(fd, deadline);
    if (wait == InputWait::Elapsed) wakeUp_ = std::max(wakeUp_, now() - deadline);
    if (wait != InputWait::Ready) return true;
  }
  std::array<char, 4096> buffer{};
  const ssize_t count = ::read(fd, buffer.data(), buffer.size());
  const double stamp = now();
  if (count == 0) {
    // A raw device has no end of input of its own: it was hung up, as a
    // USB adapter pulled out.
    if (live_) error_ = "Cannot read " + path_ + ": the device hung up";
    return false;
  }
  if (count < 0) {
    if (errno == EAGAIN || errno == EINTR) return true;
    error_ = reason("Cannot read " + path_, errno);
    return false;
  }
  bytes.append(buffer.data(), static_cast<std::size_t>(count));
  if (moments != nullptr) *moments = ReadMoments{stamp, seenEmpty_, waited, static_cast<std::size_t>(count)};
  return true;
}

void ReceivingLine::measureWakeUp() {
  // Short waits on the line while it is quiet: how late each comes back is
  // how late a byte may be read after it woke the reader.
  for (int i = 0; i < 20; ++i) {
    const double deadline = now() + 0.002;
    if (waitForInputUnlessTerminated(system_->fd, deadline) != InputWait::Elapsed) return;
    wakeUp_ = std::max(wakeUp_, now() - deadline);
  }
}

bool ReceivingLine::readAtRealTimePriority() {
  sched_param priority{};
  priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) == 0;
}

double ReceivingLine::now() const { return MonotonicClock().now(); }

}  // namespace kz417
