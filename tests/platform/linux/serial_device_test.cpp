#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/run_ended.h"
#include "link/device_uart.h"
#include "link/download_frame.h"
#include "link/serial_port.h"
#include "platform/linux/serial_device.h"
#include "support/pseudo_terminal_pair.h"
#include "support/test_doubles.h"

namespace kz417 {
namespace {

using testing::FakeClock;
using Bytes = std::vector<std::uint8_t>;
using SteadyClock = std::chrono::steady_clock;

// A pseudo-terminal pair: the slave stands in for the serial device, and
// what the tool sends arrives at the master. The test keeps a slave
// descriptor of its own to look at the line settings and to stop the line.
struct PseudoTerminal {
  PseudoTerminal() { testing::openPseudoTerminalPair(master, path, slave); }
  ~PseudoTerminal() {
    if (slave >= 0) close(slave);
    closeMaster();
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  void closeMaster() {
    if (master >= 0) close(master);
    master = -1;
  }

  // Reads what arrives until `count` bytes came or the time is up.
  Bytes stragglers() const { return receive(1, std::chrono::milliseconds(100)); }

  Bytes receive(std::size_t count, std::chrono::milliseconds patience = std::chrono::seconds(1)) const {
    Bytes bytes;
    const auto deadline = SteadyClock::now() + patience;
    while (bytes.size() < count && SteadyClock::now() < deadline) {
      pollfd watch{master, POLLIN, 0};
      if (poll(&watch, 1, 20) <= 0) continue;
      std::uint8_t buffer[256];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
  }

  int master = -1;
  int slave = -1;
  std::string path;
};

// A fresh directory for files that are not serial devices.
struct ScratchDirectory {
  ScratchDirectory() {
    char pattern[] = "/tmp/kz417-tty-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made) path = made;
  }
  ~ScratchDirectory() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
  std::string path;
};

// Whether another program could take the device for exclusive use now.
bool freeForOthers(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return free;
}

// The registers over a tty, on a clock of the test's choosing.
template <class TestClock = FakeClock>
struct TtyLine {
  template <class... ClockArguments>
  explicit TtyLine(std::string com1, std::string com2 = "", ClockArguments&&... clockArguments)
      : clock(std::forward<ClockArguments>(clockArguments)...), uart(device, clock, std::move(com1), std::move(com2)) {}
  TestClock clock;
  TtyDevice device{clock};
  DeviceUart uart;
};

constexpr Payload awkwardBytes{0x0A, 0x0D, 0x00, 0xFF, 0x11, 0x13, 0x7F};
TEST(TtyDevice, SetsTheDeviceTo4800Baud8N1RawWithoutFlowControl) {
  PseudoTerminal pty;
  // Start from cooked settings with flow control, as a tty may be left.
  termios cooked{};
  ASSERT_EQ(tcgetattr(pty.slave, &cooked), 0);
  cooked.c_iflag |= IXON | IXOFF | ICRNL;
  cooked.c_oflag |= OPOST | ONLCR;
  cooked.c_lflag |= ICANON | ECHO | ISIG;
  cooked.c_cflag |= PARENB | CSTOPB | CRTSCTS;
  cfsetospeed(&cooked, B9600);
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &cooked), 0);

  TtyLine line(pty.path);
  EXPECT_FALSE(programSerialLine(line.uart, serialPortFor(1)).has_value());
  EXPECT_TRUE(line.device.isOpen());

  termios settings{};
  ASSERT_EQ(tcgetattr(pty.slave, &settings), 0);
  EXPECT_EQ(cfgetospeed(&settings), B4800);
  EXPECT_EQ(cfgetispeed(&settings), B4800);
  EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0U);
  EXPECT_EQ(settings.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
  EXPECT_EQ(settings.c_iflag, 0U);
  EXPECT_EQ(settings.c_oflag, 0U);
  EXPECT_EQ(settings.c_lflag, 0U);
}

// What another program set the device to (a terminal program at 38400,
// cooked, with flow control) is what it finds again after a download.
TEST(TtyDevice, LetGoTheDeviceHasTheSettingsItWasFoundWith) {
  PseudoTerminal pty;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  before.c_iflag |= IXON | ICRNL;
  before.c_oflag |= OPOST | ONLCR;
  before.c_lflag |= ICANON | ECHO;
  before.c_cflag = (before.c_cflag & ~CSIZE) | CS7 | PARENB | CRTSCTS;
  before.c_cc[VMIN] = 4;
  before.c_cc[VTIME] = 2;
  cfsetospeed(&before, B38400);
  cfsetispeed(&before, B38400);
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &before), 0);
  ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
  {
    TtyLine line(pty.path);
    const SerialPort port = serialPortFor(1);
    ASSERT_FALSE(programSerialLine(line.uart, port).has_value());
    ASSERT_FALSE(sendDownloadFrames(line.uart, line.clock, port, 0x30, 24, awkwardBytes).has_value());
    termios during{};
    ASSERT_EQ(tcgetattr(pty.slave, &during), 0);
    ASSERT_EQ(cfgetospeed(&during), B4800);
  }
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(cfgetospeed(&after), B38400);
  EXPECT_EQ(cfgetispeed(&after), B38400);
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
  // And everything sent arrived as sent, before the settings went back.
  EXPECT_EQ(pty.receive(100).size(), 100u);
}

TEST(TtyDevice, BytesArriveUnchanged) {
  PseudoTerminal pty;
  TtyLine line("", pty.path);
  const SerialPort port = serialPortFor(2);
  ASSERT_FALSE(programSerialLine(line.uart, port).has_value());

  ASSERT_FALSE(sendDownloadFrames(line.uart, line.clock, port, 0x30, 24, awkwardBytes).has_value());

  // Line feed, carriage return, NUL, 0xFF, XON and XOFF each stay one byte.
  const Bytes first{0x24, 0x30, 0x0A, 0x0D, 0x00, 0xFF, 0x11, 0x13, 0x7F, 0x85};
  Bytes expected = first;
  for (int frame = 2; frame <= 10; ++frame) {
    expected.insert(expected.end(), first.begin(), first.end() - 1);
    expected.push_back(0x9D);
  }
  EXPECT_EQ(pty.receive(100), expected);
  EXPECT_TRUE(pty.stragglers().empty());
}

// The run may end the moment the last check byte is handed over (answers
// typed ahead of the download's end): letting the device go must not throw
// that byte away. A pseudo-terminal says nothing is queued while the byte is
// still on its way, so each try ends at once after its one byte.
TEST(TtyDevice, AByteHandedOverJustBeforeTheEndStillArrives) {
  PseudoTerminal pty;
  Bytes received;
  constexpr int tries = 300;
  for (int i = 0; i < tries; ++i) {
    TtyLine line(pty.path);
    ASSERT_FALSE(programSerialLine(line.uart, serialPortFor(1)).has_value());
    line.uart.writeRegister(com1BaseAddress, static_cast<std::uint8_t>(i));
  }
  received = pty.receive(tries);
  ASSERT_EQ(received.size(), static_cast<std::size_t>(tries)) << "bytes were discarded at the end";
  for (int i = 0; i < tries; ++i) EXPECT_EQ(received[static_cast<std::size_t>(i)], static_cast<std::uint8_t>(i));
}

TEST(TtyDevice, EverySetUpOpensTheChosenDeviceAfreshAndReleasesTheOneBefore) {
  PseudoTerminal one;
  PseudoTerminal two;
  {
    TtyLine line(one.path, two.path);
    DeviceUart& uart = line.uart;
    ASSERT_FALSE(programSerialLine(uart, serialPortFor(1)).has_value());
    EXPECT_FALSE(freeForOthers(one.path));
    ASSERT_FALSE(programSerialLine(uart, serialPortFor(2)).has_value());
    EXPECT_TRUE(freeForOthers(one.path));
    EXPECT_FALSE(freeForOthers(two.path));

    // Bytes for a port that is not the one set up go nowhere.
    EXPECT_TRUE(sendDownloadFrames(uart, line.clock, serialPortFor(1), 0x30, 24, awkwardBytes).has_value());
    EXPECT_TRUE(one.stragglers().empty());
    EXPECT_TRUE(two.stragglers().empty());

    ASSERT_FALSE(programSerialLine(uart, serialPortFor(2)).has_value());
    ASSERT_FALSE(sendDownloadFrames(uart, line.clock, serialPortFor(2), 0x30, 24, awkwardBytes).has_value());
    EXPECT_EQ(two.receive(100).size(), 100U);
  }
  EXPECT_TRUE(freeForOthers(two.path)) << "the end did not release the device";
}

struct OpenFaultCase {
  const char* name;
  std::string (*prepare)(const std::string& directory);
  LinkFaultKind kind;
};

class TtyDeviceOpenFault : public ::testing::TestWithParam<OpenFaultCase> {};

TEST_P(TtyDeviceOpenFault, SaysWhyWithThePathAndWritesNothing) {
  ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string path = GetParam().prepare(scratch.path);
  TtyLine line(path);

  const auto fault = programSerialLine(line.uart, serialPortFor(1));

  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->kind, GetParam().kind);
  EXPECT_EQ(fault->device, path);
  EXPECT_EQ(fault->portNumber, 1);
  EXPECT_FALSE(line.device.isOpen());
  EXPECT_EQ(sendDownloadFrames(line.uart, line.clock, serialPortFor(1), 0x30, 24, awkwardBytes), fault);
  EXPECT_TRUE(line.clock.waits.empty()) << "it waited for a device that was not there";
  struct stat status{};
  if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    EXPECT_EQ(status.st_size, 5) << "something was written to a file";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, TtyDeviceOpenFault,
    ::testing::Values(
        OpenFaultCase{"MissingPath", [](const std::string& d) { return d + "/ttyUSB7"; },
                      LinkFaultKind::DeviceMissing},
        OpenFaultCase{"DanglingSymlink",
                      [](const std::string& d) {
                        const std::string link = d + "/by-id-link";
                        EXPECT_EQ(symlink((d + "/gone").c_str(), link.c_str()), 0);
                        return link;
                      },
                      LinkFaultKind::DeviceMissing},
        OpenFaultCase{"Directory", [](const std::string& d) { return d; }, LinkFaultKind::NotSerialDevice},
        OpenFaultCase{"RegularFile",
                      [](const std::string& d) {
                        const std::string file = d + "/capture";
                        std::ofstream(file) << "hello";
                        return file;
                      },
                      LinkFaultKind::NotSerialDevice},
        OpenFaultCase{"DevNull", [](const std::string&) { return std::string("/dev/null"); },
                      LinkFaultKind::NotSerialDevice}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TtyDeviceOpenFault, ADeviceLockedByAnotherProgramIsInUse) {
  PseudoTerminal pty;
  const int other = open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);

  TtyLine line(pty.path);
  const auto fault = programSerialLine(line.uart, serialPortFor(1));
  close(other);

  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->kind, LinkFaultKind::InUse);
  EXPECT_EQ(fault->device, pty.path);
  EXPECT_FALSE(line.device.isOpen());
  // Once the other program lets go, the next set-up takes the device.
  EXPECT_FALSE(programSerialLine(line.uart, serialPortFor(1)).has_value());
}

TEST(TtyDeviceOpenFault, TwoOfUsCannotShareADevice) {
  PseudoTerminal pty;
  TtyLine first(pty.path);
  TtyLine second(pty.path);
  ASSERT_FALSE(programSerialLine(first.uart, serialPortFor(1)).has_value());
  const auto fault = programSerialLine(second.uart, serialPortFor(1));
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->kind, LinkFaultKind::InUse);
}

TEST(TtyDeviceOpenFault, TheProgramsOwnTerminalIsNeverTakenForTheLine) {
  PseudoTerminal pty;
  // The pseudo-terminal becomes this program's standard input for a while.
  const int savedInput = dup(STDIN_FILENO);
  ASSERT_GE(savedInput, 0);
  ASSERT_GE(dup2(pty.slave, STDIN_FILENO), 0);
  TtyLine line(pty.path);
  const auto fault = programSerialLine(line.uart, serialPortFor(1));
  dup2(savedInput, STDIN_FILENO);
  close(savedInput);

  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->kind, LinkFaultKind::OwnTerminal);
  termios settings{};
  ASSERT_EQ(tcgetattr(pty.slave, &settings), 0);
  EXPECT_NE(settings.c_lflag, 0U) << "its settings were changed";
}

// kz417-download --com1 /dev/pts/N < /dev/null > report.txt 2>&1, where
// pts/N is the terminal the screens are drawn on.
TEST(TtyDeviceOpenFault, TheControllingTerminalIsNeverTakenForTheLineWhateverTheStreams) {
  PseudoTerminal pty;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A session of its own with the pseudo-terminal as its controlling
    // terminal, and none of the standard streams on it.
    setsid();
    if (ioctl(pty.slave, TIOCSCTTY, 0) != 0) _exit(2);
    const int devNull = open("/dev/null", O_RDWR);
    for (int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(devNull, standard);
    TtyLine line(pty.path);
    const auto fault = programSerialLine(line.uart, serialPortFor(1));
    _exit(fault && fault->kind == LinkFaultKind::OwnTerminal ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: not made the controlling terminal; 1: taken for the line";
  termios settings{};
  ASSERT_EQ(tcgetattr(pty.slave, &settings), 0);
  EXPECT_NE(settings.c_lflag, 0U) << "its settings were changed";
}

TEST(TtyDeviceOpenFault, SystemErrorsMapToTheirKinds) {
  const std::pair<int, LinkFaultKind> cases[] = {
      {EACCES, LinkFaultKind::NoPermission}, {EPERM, LinkFaultKind::NoPermission},
      {EBUSY, LinkFaultKind::InUse},         {ENOENT, LinkFaultKind::DeviceMissing},
      {ENXIO, LinkFaultKind::DeviceMissing}, {EIO, LinkFaultKind::DeviceMissing},
      {ENOTTY, LinkFaultKind::NotSerialDevice}, {EMFILE, LinkFaultKind::CannotOpen},
  };
  for (auto [error, kind] : cases) {
    const LinkFault fault = deviceOpenFault("/nonexistent/ttyUSB0", error);
    EXPECT_EQ(fault.kind, kind) << std::strerror(error);
    EXPECT_EQ(fault.systemError, error);
    EXPECT_EQ(fault.systemReason, std::strerror(error));
    EXPECT_EQ(fault.device, "/nonexistent/ttyUSB0");
  }
}

TEST(TtyDeviceOpenFault, ADeviceWithoutPermissionIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "root opens the device regardless of its permissions";
  PseudoTerminal pty;
  ASSERT_EQ(chmod(pty.path.c_str(), 0), 0);
  TtyLine line(pty.path);
  const auto fault = programSerialLine(line.uart, serialPortFor(1));
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->kind, LinkFaultKind::NoPermission);
  EXPECT_EQ(fault->group, "") << "no group may open a device of mode 0";
}

// A clock that jumps to its deadlines and does something to the line at
// one of the pauses of the download (the device's own short waits on the
// clock do not count).
class EventClock : public FakeClock {
 public:
  EventClock(std::size_t atPause, std::function<void()> event) : atPause_(atPause), event_(std::move(event)) {}
  void waitUntil(double deadline) override {
    const bool pause = deadline - time >= 0.005;
    FakeClock::waitUntil(deadline);
    if (pause && ++pauses == atPause_) event_();
  }
  std::size_t pauses = 0;

 private:
  std::size_t atPause_;
  std::function<void()> event_;
};

TEST(TtyDeviceLineFault, FarEndClosedMidDownloadStopsSending) {
  PseudoTerminal pty;
  TtyLine<EventClock> line(pty.path, "", 35, [&] { pty.closeMaster(); });
  const SerialPort port = serialPortFor(1);
  ASSERT_FALSE(programSerialLine(line.uart, port).has_value());

  const auto fault = sendDownloadFrames(line.uart, line.clock, port, 0x30, 24, awkwardBytes);

  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->kind, LinkFaultKind::Unplugged);
  EXPECT_EQ(fault->device, pty.path);
  EXPECT_EQ(line.clock.pauses, 35U) << "it went on after the device failed";
  EXPECT_FALSE(line.device.isOpen());
}

TEST(TtyDeviceLineFault, AStalledDeviceIsReportedWithinTheByteTimeout) {
  PseudoTerminal pty;
  // The line stops after the pause that follows the 22nd byte, as a stalled
  // adapter does. What had come through by then is what the far end gets.
  Bytes arrivedByTheStall;
  TtyLine<EventClock> line(pty.path, "", 23, [&] {
    ASSERT_EQ(tcflow(pty.slave, TCOOFF), 0);
    arrivedByTheStall = pty.receive(22);
  });
  line.uart.setByteTimeout(0.25);
  const SerialPort port = serialPortFor(1);
  ASSERT_FALSE(programSerialLine(line.uart, port).has_value());
  const double started = line.clock.now();

  const auto fault = sendDownloadFrames(line.uart, line.clock, port, 0x30, 24, awkwardBytes);

  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->kind, LinkFaultKind::StoppedTakingData);
  EXPECT_EQ(fault->stalledSeconds, 0.25);
  // On the run's clock: 23 pauses, then no more than the byte timeout and
  // the device's last short wait.
  EXPECT_GE(line.clock.now() - started, 0.25);
  EXPECT_LT(line.clock.now() - started, 0.1 * 3 + 0.01 * 20 + 0.25 + 0.01);
  ASSERT_FALSE(arrivedByTheStall.empty());
  EXPECT_TRUE(pty.stragglers().empty()) << "bytes came through a stopped line";
  EXPECT_FALSE(line.device.isOpen());
  EXPECT_TRUE(freeForOthers(pty.path));

  // Nothing more goes out until the next set-up, which takes the line back;
  // what the stalled device held was discarded, not sent late.
  EXPECT_TRUE(sendDownloadFrames(line.uart, line.clock, port, 0x30, 24, awkwardBytes).has_value());
  ASSERT_EQ(tcflow(pty.slave, TCOON), 0);
  EXPECT_TRUE(pty.stragglers().empty());
  EXPECT_FALSE(programSerialLine(line.uart, port).has_value());
  EXPECT_FALSE(sendDownloadFrames(line.uart, line.clock, port, 0x30, 24, awkwardBytes).has_value());
  EXPECT_EQ(pty.receive(100).size(), 100U);
}

// A clock on which a terminating signal comes while the device waits for
// room: the wait ends the run, as MonotonicClock's does.
class SignalledClock : public FakeClock {
 public:
  void waitUntil(double deadline) override {
    if (deadline - time < 0.005) throw RunEnded{128 + 15};
    FakeClock::waitUntil(deadline);
  }
};

TEST(TtyDeviceLineFault, ASignalWhileTheDeviceIsStalledEndsTheRunAndLetsTheDeviceGo) {
  PseudoTerminal pty;
  const SerialPort port = serialPortFor(1);
  std::optional<int> ended;
  {
    TtyLine<SignalledClock> line(pty.path);
    ASSERT_FALSE(programSerialLine(line.uart, port).has_value());
    ASSERT_EQ(tcflow(pty.slave, TCOOFF), 0);
    try {
      sendDownloadFrames(line.uart, line.clock, port, 0x30, 24, awkwardBytes);
    } catch (const RunEnded& end) {
      ended = end.exitStatus;
    }
    EXPECT_TRUE(line.device.isOpen()) << "not taken for a device fault";
  }
  EXPECT_EQ(ended, 128 + 15);
  EXPECT_TRUE(freeForOthers(pty.path));
  ASSERT_EQ(tcflow(pty.slave, TCOON), 0);
  EXPECT_TRUE(pty.stragglers().empty());
}

}  // namespace
}  // namespace kz417
