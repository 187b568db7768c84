/*
 * Drives TtyUart against pseudo-terminals: programSerialLine opens and configures a device,
 * sendDownloadFrames writes to it, and the test reads the master end to see what arrived. A set-up
 * has to succeed before bytes go out, and after a fault sending is refused until the next set-up.
 * The pauses between bytes run on a fake clock and cost no real time, so the steady clock measures
 * just what the device calls themselves take.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "link/download_frame.h"
#include "link/serial_port.h"
#include "platform/tty_uart.h"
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
  // A constructor cannot use the ASSERT macros, which return from the function. On failure it
  // records the error and leaves the path empty and the slave at -1.
  PseudoTerminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    // ptsname returns a shared buffer that the next call overwrites. The copy lets a test hold two
    // pairs at once.
    path = ptsname(master);
    slave = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }
  // A test may have closed the master already; the -1 that closeMaster leaves keeps the descriptor
  // from being closed twice.
  ~PseudoTerminal() {
    if (slave >= 0) close(slave);
    closeMaster();
  }
  // A copy would close the same descriptors a second time.
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  void closeMaster() {
    if (master >= 0) close(master);
    master = -1;
  }

  // Reads what arrives until `count` bytes came or the time is up.
  Bytes stragglers() const { return receive(1, std::chrono::milliseconds(100)); }

  // Returns fewer than `count` bytes when the time runs out, and may return more, since a read
  // takes up to 256 at once. Callers compare the size exactly, so surplus bytes show up too. An
  // empty result from stragglers means 100 ms of silence.
  Bytes receive(std::size_t count, std::chrono::milliseconds patience = std::chrono::seconds(1)) const {
    Bytes bytes;
    const auto deadline = SteadyClock::now() + patience;
    while (bytes.size() < count && SteadyClock::now() < deadline) {
      pollfd watch{master, POLLIN, 0};
      // The short poll brings the loop back to its deadline check every 20 ms while nothing
      // arrives.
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
  // If mkdtemp failed the path is empty and there is nothing to remove.
  ~ScratchDirectory() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
  std::string path;
};

// Whether another program could take the device for exclusive use now.
bool freeForOthers(const std::string& path) {
  // The lock belongs to this separate open of the device, so it conflicts with one held by a
  // TtyUart even within the same process. A device that cannot be opened counts as not free.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  // Closing also drops the lock, so the probe leaves the device as it found it.
  close(fd);
  return free;
}

// Bytes that a cooked line would translate, take as flow control or treat as editing keys, so one
// lost or changed byte shows that the line is not raw.
constexpr Payload awkwardBytes{0x0A, 0x0D, 0x00, 0xFF, 0x11, 0x13, 0x7F};

TEST(TtyUart, SetsTheDeviceTo4800Baud8N1RawWithoutFlowControl) {
  PseudoTerminal pty;
  // Start from cooked settings with flow control, as a tty may be left.
  termios cooked{};
  // The settings belong to the terminal, not to a descriptor, so what is set here is what the uart
  // finds, and its changes are visible through the same descriptor later.
  ASSERT_EQ(tcgetattr(pty.slave, &cooked), 0);
  cooked.c_iflag |= IXON | IXOFF | ICRNL;
  cooked.c_oflag |= OPOST | ONLCR;
  cooked.c_lflag |= ICANON | ECHO | ISIG;
  cooked.c_cflag |= PARENB | CSTOPB | CRTSCTS;
  cfsetospeed(&cooked, B9600);
  ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &cooked), 0);

  TtyUart uart(pty.path, "");
  EXPECT_FALSE(programSerialLine(uart, serialPortFor(1)).has_value());
  EXPECT_TRUE(uart.deviceOpen());

  termios line{};
  ASSERT_EQ(tcgetattr(pty.slave, &line), 0);
  EXPECT_EQ(cfgetospeed(&line), B4800);
  EXPECT_EQ(cfgetispeed(&line), B4800);
  // The character size is a field of several bits, so the whole field is compared with CS8.
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0U);
  EXPECT_EQ(line.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
  // The whole word must be zero, which also catches flags that were not switched on above.
  EXPECT_EQ(line.c_iflag, 0U);
  EXPECT_EQ(line.c_oflag, 0U);
  EXPECT_EQ(line.c_lflag, 0U);
}

TEST(TtyUart, BytesArriveUnchanged) {
  PseudoTerminal pty;
  TtyUart uart("", pty.path);
  FakeClock clock;
  const SerialPort port = serialPortFor(2);
  ASSERT_FALSE(programSerialLine(uart, port).has_value());

  ASSERT_FALSE(sendDownloadFrames(uart, clock, port, 0x30, 24, awkwardBytes).has_value());

  // Line feed, carriage return, NUL, 0xFF, XON and XOFF each stay one byte.
  const Bytes first{0x24, 0x30, 0x0A, 0x0D, 0x00, 0xFF, 0x11, 0x13, 0x7F, 0x85};
  // A frame is ten bytes. The last byte of the first, 0x85, is the exclusive or of the seven
  // payload bytes; frames 2 to 10 end in 0x85 ^ 0x18 = 0x9D, 0x18 being the 24 passed to the send.
  // Ten frames make the 100 bytes read below.
  Bytes expected = first;
  for (int frame = 2; frame <= 10; ++frame) {
    expected.insert(expected.end(), first.begin(), first.end() - 1);
    expected.push_back(0x9D);
  }
  EXPECT_EQ(pty.receive(100), expected);
  EXPECT_TRUE(pty.stragglers().empty());
}

TEST(TtyUart, EverySetUpOpensTheChosenDeviceAfreshAndReleasesTheOneBefore) {
  PseudoTerminal one;
  PseudoTerminal two;
  FakeClock clock;
  {
    TtyUart uart(one.path, two.path);
    ASSERT_FALSE(programSerialLine(uart, serialPortFor(1)).has_value());
    EXPECT_FALSE(freeForOthers(one.path));
    ASSERT_FALSE(programSerialLine(uart, serialPortFor(2)).has_value());
    EXPECT_TRUE(freeForOthers(one.path));
    EXPECT_FALSE(freeForOthers(two.path));

    // Bytes for a port that is not the one set up go nowhere.
    EXPECT_TRUE(sendDownloadFrames(uart, clock, serialPortFor(1), 0x30, 24, awkwardBytes).has_value());
    // Both ends are checked, since a misdirected send could reach the port that is set up as well
    // as the one that was asked for.
    EXPECT_TRUE(one.stragglers().empty());
    EXPECT_TRUE(two.stragglers().empty());

    // Setting up the same port again must not fail on a lock the uart itself still holds.
    ASSERT_FALSE(programSerialLine(uart, serialPortFor(2)).has_value());
    ASSERT_FALSE(sendDownloadFrames(uart, clock, serialPortFor(2), 0x30, 24, awkwardBytes).has_value());
    EXPECT_EQ(two.receive(100).size(), 100U);
  }
  EXPECT_TRUE(freeForOthers(two.path)) << "the destructor did not release the device";
}

// `prepare` makes the thing to be opened inside the given directory and returns its path. It is a
// plain function pointer, so its lambdas cannot capture. `name` becomes part of the test's name
// and must be letters and digits.
struct OpenFaultCase {
  const char* name;
  std::string (*prepare)(const std::string& directory);
  const char* ending;  // what the message says after the path
};

class TtyUartOpenFault : public ::testing::TestWithParam<OpenFaultCase> {};

TEST_P(TtyUartOpenFault, SaysWhyWithThePathAndWritesNothing) {
  ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string path = GetParam().prepare(scratch.path);
  TtyUart uart(path, "");
  FakeClock clock;
  const auto started = SteadyClock::now();

  const auto fault = programSerialLine(uart, serialPortFor(1));

  ASSERT_TRUE(fault.has_value());
  EXPECT_NE(fault->message.find(path), std::string::npos) << fault->message;
  EXPECT_NE(fault->message.find(GetParam().ending), std::string::npos) << fault->message;
  EXPECT_FALSE(uart.deviceOpen());
  // A send after a failed set-up gives the reason of that set-up again, not a new one.
  EXPECT_EQ(sendDownloadFrames(uart, clock, serialPortFor(1), 0x30, 24, awkwardBytes)->message, fault->message);
  // Neither the open nor the refused send may block.
  EXPECT_LT(SteadyClock::now() - started, std::chrono::seconds(1));
  struct stat status{};
  // Applies to the RegularFile case, whose "hello" is 5 bytes long: a larger size means data was
  // added, a smaller one that the file was truncated.
  if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    EXPECT_EQ(status.st_size, 5) << "something was written to a file";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, TtyUartOpenFault,
    ::testing::Values(
        OpenFaultCase{"MissingPath", [](const std::string& d) { return d + "/ttyUSB7"; },
                      ": No such file or directory"},
        OpenFaultCase{"DanglingSymlink",
                      [](const std::string& d) {
                        const std::string link = d + "/by-id-link";
                        // EXPECT, because ASSERT cannot be used in a function that returns a
                        // value.
                        EXPECT_EQ(symlink((d + "/gone").c_str(), link.c_str()), 0);
                        return link;
                      },
                      ": No such file or directory"},
        OpenFaultCase{"Directory", [](const std::string& d) { return d; }, " is not a serial device"},
        OpenFaultCase{"RegularFile",
                      [](const std::string& d) {
                        const std::string file = d + "/capture";
                        std::ofstream(file) << "hello";
                        return file;
                      },
                      " is not a serial device"},
        OpenFaultCase{"DevNull", [](const std::string&) { return std::string("/dev/null"); },
                      " is not a serial device"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TtyUartOpenFault, ADeviceLockedByAnotherProgramIsInUse) {
  PseudoTerminal pty;
  const int other = open(pty.path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);

  TtyUart uart(pty.path, "");
  const auto fault = programSerialLine(uart, serialPortFor(1));
  // Closed before the assertions, so a failing one does not leak the descriptor. This also
  // releases the lock for the set-up at the end.
  close(other);

  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->message, pty.path + " is in use by another program");
  EXPECT_FALSE(uart.deviceOpen());
  // Once the other program lets go, the next set-up takes the device.
  EXPECT_FALSE(programSerialLine(uart, serialPortFor(1)).has_value());
}

TEST(TtyUartOpenFault, TwoOfUsCannotShareADevice) {
  PseudoTerminal pty;
  TtyUart first(pty.path, "");
  TtyUart second(pty.path, "");
  ASSERT_FALSE(programSerialLine(first, serialPortFor(1)).has_value());
  const auto fault = programSerialLine(second, serialPortFor(1));
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->message, pty.path + " is in use by another program");
}

TEST(TtyUartOpenFault, TheProgramsOwnTerminalIsNeverTakenForTheLine) {
  PseudoTerminal pty;
  // The pseudo-terminal becomes this program's standard input for a while.
  const int savedInput = dup(STDIN_FILENO);
  ASSERT_GE(savedInput, 0);
  ASSERT_GE(dup2(pty.slave, STDIN_FILENO), 0);
  TtyUart uart(pty.path, "");
  const auto fault = programSerialLine(uart, serialPortFor(1));
  // Standard input is put back before any assertion can leave the test, or later tests would run
  // with the pseudo-terminal as their input.
  dup2(savedInput, STDIN_FILENO);
  close(savedInput);

  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->message, pty.path + " is the terminal this program runs in, not a serial device");
  termios settings{};
  ASSERT_EQ(tcgetattr(pty.slave, &settings), 0);
  // A new pseudo-terminal starts in cooked mode with local flags set, while a set-up would have
  // cleared them all.
  EXPECT_NE(settings.c_lflag, 0U) << "its settings were changed";
}

TEST(TtyUartOpenFault, PermissionDeniedNamesTheDialoutGroup) {
  // The error number is passed in directly, so these devices need not exist. EBUSY gives the same
  // sentence as a lock held by another program.
  EXPECT_EQ(deviceOpenFault("/dev/ttyUSB0", EACCES),
            "Cannot open /dev/ttyUSB0: Permission denied \xE2\x80\x94 the user needs to be in the dialout group");
  EXPECT_EQ(deviceOpenFault("/dev/ttyS1", EBUSY), "/dev/ttyS1 is in use by another program");
  EXPECT_EQ(deviceOpenFault("/dev/ttyS0", ENXIO), "Cannot open /dev/ttyS0: No such device or address");
}

TEST(TtyUartOpenFault, ADeviceWithoutPermissionIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "root opens the device regardless of its permissions";
  PseudoTerminal pty;
  // Permissions are checked on opening, so the test's own slave descriptor keeps working.
  ASSERT_EQ(chmod(pty.path.c_str(), 0), 0);
  TtyUart uart(pty.path, "");
  const auto fault = programSerialLine(uart, serialPortFor(1));
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->message, deviceOpenFault(pty.path, EACCES));
}

// A clock that jumps to its deadlines and does something to the line at
// one of the pauses.
class EventClock : public FakeClock {
 public:
  EventClock(std::size_t atWait, std::function<void()> event) : atWait_(atWait), event_(std::move(event)) {}
  // The event runs on the sending thread between two bytes, after the base class has taken the
  // wait, so the count includes the current one and the moment is exact.
  void waitUntil(double deadline) override {
    FakeClock::waitUntil(deadline);
    if (waits.size() == atWait_) event_();
  }

 private:
  std::size_t atWait_;
  std::function<void()> event_;
};

TEST(TtyUartLineFault, FarEndClosedMidDownloadStopsSending) {
  PseudoTerminal pty;
  TtyUart uart(pty.path, "");
  // With the master gone, a write to the slave fails with an input/output error.
  EventClock clock(35, [&] { pty.closeMaster(); });
  const SerialPort port = serialPortFor(1);
  ASSERT_FALSE(programSerialLine(uart, port).has_value());
  const auto started = SteadyClock::now();

  const auto fault = sendDownloadFrames(uart, clock, port, 0x30, 24, awkwardBytes);

  EXPECT_LT(SteadyClock::now() - started, std::chrono::seconds(2));
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->message, "The serial device " + pty.path + " stopped taking data (Input/output error)");
  // The write after the 35th wait fails, and no further pause may follow it.
  EXPECT_EQ(clock.waits.size(), 35U) << "it went on after the device failed";
  EXPECT_FALSE(uart.deviceOpen());
}

TEST(TtyUartLineFault, AStalledDeviceIsReportedWithinTheByteTimeout) {
  PseudoTerminal pty;
  TtyUart uart(pty.path, "");
  // Short, to keep the test quick. The timeout runs in real time, which is why the elapsed time is
  // checked from below as well as above.
  uart.setByteTimeout(0.25);
  // The line stops after the first 22 bytes, as a stalled adapter does.
  EventClock clock(23, [&] { ASSERT_EQ(tcflow(pty.slave, TCOOFF), 0); });
  const SerialPort port = serialPortFor(1);
  ASSERT_FALSE(programSerialLine(uart, port).has_value());
  const auto started = SteadyClock::now();

  const auto fault = sendDownloadFrames(uart, clock, port, 0x30, 24, awkwardBytes);

  const auto took = SteadyClock::now() - started;
  EXPECT_GE(took, std::chrono::milliseconds(250));
  EXPECT_LT(took, std::chrono::seconds(2));
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->message,
            "The serial device " + pty.path + " stopped taking data (nothing was sent for 0.25 seconds)");
  // The 23rd wait falls between bytes 22 and 23, so exactly 22 arrive.
  EXPECT_EQ(pty.receive(22).size(), 22U);
  EXPECT_TRUE(pty.stragglers().empty());
  EXPECT_FALSE(uart.deviceOpen());
  // The device is given up on the fault, although its output is still stopped.
  EXPECT_TRUE(freeForOthers(pty.path));

  // Nothing more goes out until the next set-up, which takes the line back.
  EXPECT_TRUE(sendDownloadFrames(uart, clock, port, 0x30, 24, awkwardBytes).has_value());
  ASSERT_EQ(tcflow(pty.slave, TCOON), 0);
  // Restarting the output must not release a byte left over from the failed download.
  EXPECT_TRUE(pty.stragglers().empty());
  EXPECT_FALSE(programSerialLine(uart, port).has_value());
  EXPECT_FALSE(sendDownloadFrames(uart, clock, port, 0x30, 24, awkwardBytes).has_value());
  // The clock's count is past 23 by now, so the event does not stop the line again and all ten
  // frames of ten bytes get through.
  EXPECT_EQ(pty.receive(100).size(), 100U);
}

}  // namespace
}  // namespace kz417
