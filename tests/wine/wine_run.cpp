/*
 * Starts Windows programs under wine and sets up the COM ports they find. A program runs either in
 * a TerminalSession, for which only the options are built here, or as a child whose output is read
 * from a pipe until it exits or its time is up. Ports come in two independent parts: links in the
 * prefix's dosdevices directory, and the registry's SERIALCOMM map, which is read and changed by
 * running wine's reg through that same pipe runner. Links and runs alike take the prefix from
 * WINEPREFIX and throw without it.
 */
#include "wine_run.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace kz417::testing {

namespace {

std::string winePrefix() {
  const char* prefix = std::getenv("WINEPREFIX");
  // An empty value counts as unset: the port links would otherwise land in /dosdevices at the file
  // system's root.
  if (prefix == nullptr || *prefix == '\0')
    throw std::runtime_error("WINEPREFIX is not set: run these tests through tools/windows.sh");
  return prefix;
}

}  // namespace

std::string windowsBuildFile(const std::string& relative) { return std::string(KZ417_WINDOWS_BUILD) + "/" + relative; }

std::vector<std::string> wineEnvironment() {
  // The empty override turns mscoree and mshtml off, so that wine does not stop to offer
  // installing Mono or Gecko.
  std::vector<std::string> environment{"WINEPREFIX=" + winePrefix(), "WINEDEBUG=-all",
                                       "WINEDLLOVERRIDES=mscoree,mshtml="};
  if (const char* home = std::getenv("HOME")) environment.push_back(std::string("HOME=") + home);
  return environment;
}

SessionOptions toolUnderWine(const std::vector<std::string>& arguments) {
  return programUnderWine("kz417-download.exe", arguments);
}

SessionOptions programUnderWine(const std::string& program, const std::vector<std::string>& arguments) {
  SessionOptions options;
  options.arguments = {windowsBuildFile(program)};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  options.extraEnvironment = wineEnvironment();
  return options;
}

bool waitUntilConsoleReady(TerminalSession& session, Timeout timeout) {
  return session.waitFor(
      [&] {
        // Both must hold in the same look: the row can be drawn while the terminal still edits
        // lines and echoes.
        return session.rowText(25).rfind("Enter 'QUIT' to exit", 0) == 0 &&
               (session.currentTermios().c_lflag & (ICANON | ECHO)) == 0;
      },
      timeout);
}

WineResult runUnderWine(const std::vector<std::string>& command, const std::vector<std::string>& extraEnvironment,
                        Timeout timeout, const OutputWatcher& watcher) {
  std::vector<std::string> underWine{KZ417_BINARY};
  underWine.insert(underWine.end(), command.begin(), command.end());
  return runWithoutTerminal(underWine, extraEnvironment, timeout, watcher);
}

WineResult runWithoutTerminal(const std::vector<std::string>& command,
                              const std::vector<std::string>& extraEnvironment, Timeout timeout,
                              const OutputWatcher& watcher) {
  std::vector<std::string> argumentStrings = command;
  std::vector<std::string> environmentStrings{"PATH=/usr/local/bin:/usr/bin:/bin"};
  for (const std::string& entry : wineEnvironment()) environmentStrings.push_back(entry);
  environmentStrings.insert(environmentStrings.end(), extraEnvironment.begin(), extraEnvironment.end());
  int output[2];
  // Close-on-exec keeps these ends out of other children started meanwhile; this one gets its end
  // through the setup.
  if (pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
  ChildSetup setup;
  setup.input = devNull;
  setup.output = output[1];
  setup.error = output[1];
  setup.ownSession = true;  // no controlling terminal: no console for the program
  setup.environment = std::move(environmentStrings);
  ChildProcess child(argumentStrings, setup);
  // While this process held a writing end itself, a read could never report the end of the output.
  close(output[1]);
  close(devNull);

  WineResult result;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::optional<int> status;
  bool open = true;
  // One read of what the program wrote, waiting up to WAIT ms for it; false
  // where nothing came.
  const auto take = [&](int wait) {
    pollfd ready{output[0], POLLIN, 0};
    if (poll(&ready, 1, wait) <= 0) return false;
    std::array<char, 4096> bytes{};
    const ssize_t count = ::read(output[0], bytes.data(), bytes.size());
    if (count > 0) {
      result.output.append(bytes.data(), static_cast<std::size_t>(count));
      if (watcher) watcher(std::string(bytes.data(), static_cast<std::size_t>(count)));
      return true;
    }
    // An interrupted read leaves the pipe open for the next round.
    if (count == 0 || errno != EINTR) open = false;  // wine's services may keep it open; the exit still counts
    return false;
  };
  // The child's exit ends this loop, not the pipe's end. At the deadline the child is stopped and
  // the result goes back with the output so far and no exit status.
  while (!status) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      child.stop();
      close(output[0]);
      return result;
    }
    if (open) {
      // At most 20 ms a round, so that the exit of a silent program is noticed soon; with 7 ms
      // left it waits 7.
      take(static_cast<int>(std::min<long>(left.count(), 20)));
    } else {
      // With the pipe at its end nothing is left to wait on, and the pause keeps the loop from
      // spinning.
      std::this_thread::sleep_for(5ms);
    }
    status = child.exitStatus();
  }
  // What the program wrote just before it ended may still be in the pipe:
  // take all that is there now. Wine's services may hold the pipe open, so
  // its end is not waited for.
  while (open && take(0)) {
  }
  close(output[0]);
  result.exitStatus = status;
  return result;
}

PrefixComPort::PrefixComPort(int number, const std::string& device)
    : name_("COM" + std::to_string(number)), link_(winePrefix() + "/dosdevices/com" + std::to_string(number)) {
  std::error_code ignored;
  // A link left by an earlier run would make create_symlink throw. Only the link goes, not the
  // device it points to.
  std::filesystem::remove(link_, ignored);
  std::filesystem::create_symlink(device, link_);
}

PrefixComPort::~PrefixComPort() {
  std::error_code ignored;
  std::filesystem::remove(link_, ignored);
}

// line_ is declared before port_, so the pseudo-terminal exists by the time its path is linked.
ComPortLine::ComPortLine(int number) : port_(number, line_.path()) {}

// The hang-up comes first; the link is removed after it, when port_ is destroyed.
ComPortLine::~ComPortLine() { line_.hangUp(); }

namespace {

const std::string serialCommKey = "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM";

void runReg(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"reg"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const WineResult done = runUnderWine(command, {});
  // A run killed at the deadline has no status, which also compares unequal to 0 and throws.
  if (done.exitStatus != 0) throw std::runtime_error("wine reg failed: " + done.output);
}

}  // namespace

// own_ is read before present() empties the map, or there would be nothing to put back.
PresentComPorts::PresentComPorts(const std::vector<std::string>& names) : own_(entries()) { present(names); }

PresentComPorts::~PresentComPorts() {
  try {
    replaceWith(own_);
  } catch (const std::exception&) {
    // The map is volatile: the next start of the wine server makes it anew.
  }
}

void PresentComPorts::present(const std::vector<std::string>& names) {
  Entries wanted;
  // The port's name makes each value name distinct: COM3 becomes \Device\kz417TestCOM3.
  for (const std::string& name : names) wanted.emplace_back("\\Device\\kz417Test" + name, name);
  replaceWith(wanted);
}

PresentComPorts::Entries PresentComPorts::entries() {
  const WineResult listed = runUnderWine({"reg", "query", serialCommKey}, {});
  Entries found;
  // "    \Device\Serial0    REG_SZ    COM1"
  std::istringstream lines(listed.output);
  const std::string type = "    REG_SZ    ";
  for (std::string line; std::getline(lines, line);) {
    // reg ends its lines in CR LF; left in, the port would read "COM1\r".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t at = line.find(type);
    // Passes over the key's own heading and blank lines; a listing without values gives an empty
    // list.
    if (at == std::string::npos) continue;
    const std::size_t start = line.find_first_not_of(' ');
    // In the line above, start is 4 and at is 19, so the value name is the 15 characters between;
    // the port begins at 19 + 14 = 33.
    found.emplace_back(line.substr(start, at - start), line.substr(at + type.size()));
  }
  return found;
}

void PresentComPorts::replaceWith(const Entries& wanted) {
  // The map is read afresh, so entries of an earlier present() go too. /f answers reg's question
  // beforehand, as standard input is /dev/null. Every entry is a wine run of its own, so the map
  // is briefly empty or partly filled.
  for (const auto& [value, port] : entries()) runReg({"delete", serialCommKey, "/v", value, "/f"});
  for (const auto& [value, port] : wanted) runReg({"add", serialCommKey, "/v", value, "/t", "REG_SZ", "/d", port, "/f"});
}

}  // namespace kz417::testing
