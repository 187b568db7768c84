#pragma once

// The serial device side of an end-to-end run: a pseudo-terminal whose slave
// the tool opens as its serial device, while the test holds the far end (the
// master, where the display would listen) and a descriptor of the slave of
// its own, for tcflow and so that the device stays there when the tool
// closes it. Also: temporary directories, the tool run as an unprivileged
// user, and what tells that a device has been released.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/terminal_session.h"

namespace kz417::testing {

class DeviceLine {
 public:
  DeviceLine();  // throws std::runtime_error when no pseudo-terminal can be had
  ~DeviceLine();
  DeviceLine(const DeviceLine&) = delete;
  DeviceLine& operator=(const DeviceLine&) = delete;

  const std::string& path() const { return path_; }
  int slave() const { return slave_; }
  // The far end goes away, as a USB adapter pulled out: the device hangs up.
  void unplug();
  // Reads what arrives until `count` bytes have come in all, or the deadline;
  // returns everything received so far.
  const std::string& receiveUntil(std::size_t count, Timeout timeout = defaultTimeout);
  // Sends bytes from the far end, as a talker on the bus would.
  void send(std::string_view bytes);
  // Reads for a while, to see that nothing more comes.
  const std::string& settle(Timeout duration);
  const std::string& received() const { return received_; }
  dev_t deviceNumber() const { return deviceNumber_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  std::string received_;
  dev_t deviceNumber_ = 0;
};

// A directory of its own, removed with what it holds. Under wine, Windows
// reaches it through the prefix's Z: drive.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Other processes that have the device open (by /proc/<pid>/fd), also once
// its node is gone, as after the far end of a pseudo-terminal closed.
std::vector<pid_t> holdersOf(const std::string& path);
std::vector<pid_t> holdersOf(const DeviceLine& line);

// The device can be opened and taken for exclusive use (flock) again.
bool freeForOthers(const std::string& path);

// How to start the tool as a user without privileges: the session options
// for it, or why there is no way on this machine. As root the tool runs
// through setpriv as nobody, from a copy of the binary nobody may execute;
// as any other user it runs as it is.
class UnprivilegedRun {
 public:
  // The program run: kz417-download unless another is named.
  explicit UnprivilegedRun(std::string program = KZ417_BINARY);
  const std::optional<std::string>& unavailable() const { return unavailable_; }
  // Options that start the tool with these arguments as that user.
  SessionOptions options(const std::vector<std::string>& arguments) const;
  // Lets that user open the device (root owns a pseudo-terminal's slave).
  void grantDevice(const std::string& path) const;

 private:
  std::optional<std::string> unavailable_;
  std::optional<TempDirectory> copyDirectory_;
  std::string binary_;
  std::vector<std::string> prefix_;
};

// Row texts of the tool's screen from first to last joined by one blank,
// so that a word-wrapped message reads as one line.
std::string joinedRows(TerminalSession& session, int first, int last);

}  // namespace kz417::testing
