/*
 * Finds the serial devices under a /dev and a /sys root, picks defaults for two ports from them,
 * and turns device names into paths or printable text. findSerialPorts builds a sorted list with
 * by-id links ahead of plain ttys, and defaultPortDevices relies on that order to prefer an
 * adapter's by-id name. An entry's leadsTo tells the two kinds apart: it is empty for a plain tty.
 * No list is kept between calls, so each search looks at the file system afresh.
 */
#include "platform/linux/serial_ports.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "link/link_fault.h"
#include "platform/linux/serial_device.h"

namespace kz417 {
namespace {

namespace fs = std::filesystem;

// ttyS2 before ttyS10: by the name's letters, then its number.
bool byDeviceOrder(const SerialPortEntry& a, const SerialPortEntry& b) {
  auto split = [](const std::string& path) {
    // "/dev/ttyS10" splits into "/dev/ttyS" and 10. A path of digits alone gives npos + 1, which
    // is 0, so the letters are empty.
    std::size_t digits = path.find_last_not_of("0123456789") + 1;
    std::string number = path.substr(digits);
    // Nine digits fit even a 32-bit long, so stol cannot overflow; a name without a number gets -1
    // and sorts ahead of number 0.
    return std::make_pair(path.substr(0, digits), number.empty() ? -1L : std::stol(number.substr(0, 9)));
  };
  return split(a.path) < split(b.path);
}

// The kernel makes a ttyS device for every possible port; only those whose
// UART type is known have a port behind them.
bool hasUart(const std::string& sysRoot, const std::string& name) {
  std::ifstream type(sysRoot + "/class/tty/" + name + "/type");
  int value = 0;
  if (!(type >> value)) return true;  // cannot tell: show it
  return value != 0;
}

std::string accessNote(const std::string& path) {
  if (access(path.c_str(), R_OK | W_OK) == 0) return "";
  // Only a refused permission earns a note; any other failure leaves the entry without one.
  if (errno == EACCES) return permissionNote(deviceOpenFault(path, EACCES));
  return "";
}

}  // namespace

std::vector<SerialPortEntry> findSerialPorts(const std::string& devRoot, const std::string& sysRoot) {
  std::vector<SerialPortEntry> byId;
  std::error_code error;
  // A missing by-id directory sets the error code and yields an empty range, so the search goes on
  // to the plain ttys.
  for (const fs::directory_entry& entry : fs::directory_iterator(devRoot + "/serial/by-id", error)) {
    std::error_code ignored;
    fs::path target = fs::canonical(entry.path(), ignored);
    // The opening bracket is also a marker: defaultPortDevices knows a broken link by it, while a
    // real target starts with a slash.
    SerialPortEntry port{entry.path().string(), ignored ? "(nothing: a broken link)" : target.string(), ""};
    if (!ignored) port.note = accessNote(port.leadsTo);
    byId.push_back(port);
  }
  std::sort(byId.begin(), byId.end(), byDeviceOrder);

  std::vector<SerialPortEntry> devices;
  for (const fs::directory_entry& entry : fs::directory_iterator(devRoot, error)) {
    std::string name = entry.path().filename().string();
    std::size_t prefix = 0;
    for (std::string_view kind : {"ttyS", "ttyUSB", "ttyACM"}) {
      if (name.rfind(kind, 0) == 0) prefix = kind.size();
    }
    std::string number = name.substr(prefix);
    // "ttyUSB0" has prefix 6 and number "0"; a bare "ttyS" or a name with letters after the prefix
    // is passed over.
    if (prefix == 0 || number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
    // Length 4 is "ttyS" alone, the one kind checked for a UART.
    if (prefix == 4 && !hasUart(sysRoot, name)) continue;
    devices.push_back({entry.path().string(), "", accessNote(entry.path().string())});
  }
  std::sort(devices.begin(), devices.end(), byDeviceOrder);
  byId.insert(byId.end(), devices.begin(), devices.end());
  return byId;
}

std::array<std::string, 2> defaultPortDevices(const std::string& devRoot, const std::string& sysRoot,
                                              const std::string& taken) {
  // The same device by another name (a by-id link to the tty named) is taken too.
  const auto isTaken = [&taken](const std::string& path) {
    std::error_code error;
    // With an error code, equivalent answers false when the paths cannot be compared, so such a
    // device counts as free.
    return !taken.empty() && (path == taken || fs::equivalent(path, taken, error));
  };
  // The adapters, each once: a by-id name, then the ttys no by-id name leads to.
  std::vector<std::string> adapters;
  std::vector<std::string> handedOut;
  for (const SerialPortEntry& port : findSerialPorts(devRoot, sysRoot)) {
    const std::string name = fs::path(port.path).filename().string();
    const bool byId = !port.leadsTo.empty();
    if (byId && port.leadsTo.front() == '(') continue;  // a broken link
    if (!byId && name.rfind("ttyUSB", 0) != 0 && name.rfind("ttyACM", 0) != 0) continue;
    // By-id entries come first, so a tty one of them leads to is already recorded here, as is the
    // target of a second link to the same device.
    if (std::find(handedOut.begin(), handedOut.end(), byId ? port.leadsTo : port.path) != handedOut.end()) continue;
    handedOut.push_back(byId ? port.leadsTo : port.path);
    if (!isTaken(port.path)) adapters.push_back(port.path);
  }
  std::array<std::string, 2> devices;
  std::size_t next = 0;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    const std::string name = "ttyS" + std::to_string(i);
    std::error_code error;
    // The existence check has to stand beside hasUart, which answers true when there is no type
    // file to read. If ttyS0 fails here and ttyS1 passes, the first adapter fills slot 0 and slot
    // 1 stays /dev/ttyS1.
    if (fs::exists(devRoot + "/" + name, error) && hasUart(sysRoot, name) && !isTaken(devRoot + "/" + name)) {
      devices[i] = devRoot + "/" + name;
    } else if (next < adapters.size()) {
      devices[i] = adapters[next++];
    }
  }
  return devices;
}

NamedDevice namedDevice(const std::string& name) {
  // The names the status bar and --list-ports show (ttyS0, ttyUSB0) are
  // devices under /dev; a path is taken as it stands.
  if (name.empty() || name.find('/') != std::string::npos) return {name, ""};
  // The upper-case copy serves the comparison only: "com3" is recognised as COM3, while the path
  // returned below keeps the case as typed.
  std::string upper = name;
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  if (upper.rfind("\\\\.\\", 0) == 0) upper.erase(0, 4);
  const bool windowsName = upper.size() > 3 && upper.rfind("COM", 0) == 0 &&
                           upper.find_first_not_of("0123456789", 3) == std::string::npos;
  if (windowsName || name.rfind("\\\\.\\", 0) == 0)
    return {"", "a Windows port name; on Linux a serial device is ttyS0, ttyUSB0, ttyACM0 or a /dev/serial/by-id/ "
                "name (" + std::string(listPortsCommand) + " shows the serial devices present)"};
  return {"/dev/" + name, ""};
}

const char* const defaultCom1Device = "/dev/ttyS0";
const char* const defaultCom2Device = "/dev/ttyS1";
const std::string_view devicePathPrefix;

std::string defaultPortDevice(int portNumber, const std::string& taken) {
  // Any port number but 2 gets the first device.
  return defaultPortDevices("/dev", "/sys", taken)[portNumber == 2 ? 1 : 0];
}

std::string shownDevice(const std::string& device) {
  if (device.empty()) return "none";
  std::error_code error;
  if (fs::is_symlink(device, error)) {
    const fs::path target = fs::canonical(device, error);
    // A link that cannot be resolved falls through and is shown under its own name.
    if (!error) return target.string();
  }
  return device;
}

std::string serialPortListing(const std::vector<SerialPortEntry>& ports) {
  if (ports.empty()) return "No serial devices found.\n";
  std::string text;
  for (const SerialPortEntry& port : ports) {
    text += port.path;
    if (!port.leadsTo.empty()) text += " -> " + port.leadsTo;
    if (!port.note.empty()) text += "  (" + port.note + ")";
    text += "\n";
  }
  return text;
}

}  // namespace kz417
