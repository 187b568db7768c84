#pragma once

// Running the Windows build under wine from a native test: the prefix that
// tools/windows.sh made (WINEPREFIX), programs of the cross build, and COM
// ports of the prefix linked to pseudo-terminals whose far end the test
// reads with time stamps.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/stamping_line.h"
#include "e2e/terminal_session.h"

namespace kz417::testing {

// A file of the cross build, e.g. "kz417-download.exe".
std::string windowsBuildFile(const std::string& relative);

// What wine needs besides TERM, LC_CTYPE and PATH: the prefix (from this
// test's own environment), no debug output, no display.
std::vector<std::string> wineEnvironment();

// A TerminalSession running kz417-download.exe under wine with these
// arguments; programUnderWine any program of the cross build.
SessionOptions toolUnderWine(const std::vector<std::string>& arguments);
SessionOptions programUnderWine(const std::string& program, const std::vector<std::string>& arguments);

// Waits until the tool under wine has drawn its first screen and wine's
// console has the pseudo-terminal in raw mode: keys typed before that would
// be taken by the terminal's line editing (an Enter as a line end).
bool waitUntilConsoleReady(TerminalSession& session, Timeout timeout = 30s);

struct WineResult {
  std::optional<int> exitStatus;  // exitStatusOf; nothing when it had to be killed at the deadline
  std::string output;             // standard output and error
};

// Given each piece of the output as soon as it is read, for a test that
// waits on what a program still running has told.
using OutputWatcher = std::function<void(const std::string& piece)>;

// Runs `wine PROGRAM ARGUMENTS...` without a terminal (standard input on
// /dev/null), so with no console, and reads its standard output and error,
// for at most the timeout.
WineResult runUnderWine(const std::vector<std::string>& command, const std::vector<std::string>& extraEnvironment,
                        Timeout timeout = 60s, const OutputWatcher& watcher = {});
// The same for a Linux program (COMMAND's first word its path), in wine's
// environment.
WineResult runWithoutTerminal(const std::vector<std::string>& command,
                              const std::vector<std::string>& extraEnvironment, Timeout timeout = 60s,
                              const OutputWatcher& watcher = {});

// COM<number> of the wine prefix (dosdevices/com<number>) linked to DEVICE,
// for as long as it lives.
class PrefixComPort {
 public:
  PrefixComPort(int number, const std::string& device);
  ~PrefixComPort();
  PrefixComPort(const PrefixComPort&) = delete;
  PrefixComPort& operator=(const PrefixComPort&) = delete;
  const std::string& name() const { return name_; }  // "COM5"

 private:
  std::string name_;
  std::string link_;
};

// COM<number> of the wine prefix (dosdevices/com<number>) linked to the
// slave of a pseudo-terminal. A thread reads the master, where the display
// would listen, and stamps each byte as it arrives; the test keeps a slave
// descriptor of its own, to read the line settings the port was given and
// to hold its output back (tcflow).
class ComPortLine {
 public:
  explicit ComPortLine(int number);
  ~ComPortLine();
  ComPortLine(const ComPortLine&) = delete;
  ComPortLine& operator=(const ComPortLine&) = delete;

  const std::string& name() const { return port_.name(); }  // "COM5"
  int slave() const { return line_.slave(); }
  std::vector<ArrivedByte> arrived() { return line_.arrived(); }
  bool waitForBytes(std::size_t count, Timeout timeout = defaultTimeout) { return line_.waitForBytes(count, timeout); }
  // The far end goes away, as a USB adapter pulled out.
  void unplug() { line_.hangUp(); }

 private:
  StampingLine line_;
  PrefixComPort port_;
};

// The prefix's SERIALCOMM map, where Windows lists the COM ports present,
// holding these ports alone (e.g. {"COM3"}) while this lives; the prefix's
// own entries (COM1 for /dev/ttyS0) come back afterwards. The map is shared
// by the whole prefix: tests that change it run one at a time, as the
// driver's tests do. present() changes it again, as an adapter plugged in.
class PresentComPorts {
 public:
  explicit PresentComPorts(const std::vector<std::string>& names);
  ~PresentComPorts();
  PresentComPorts(const PresentComPorts&) = delete;
  PresentComPorts& operator=(const PresentComPorts&) = delete;

  void present(const std::vector<std::string>& names);

 private:
  // Value name and port name, as in "\Device\Serial0" = "COM1".
  using Entries = std::vector<std::pair<std::string, std::string>>;
  static Entries entries();
  static void replaceWith(const Entries& wanted);

  Entries own_;
};

}  // namespace kz417::testing
