#include "platform/win32/serial_ports.h"

// clang-format off
#include <windows.h>
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>
// clang-format on

#include <algorithm>
#include <map>
#include <string_view>

namespace kz417 {

namespace {

std::string narrow(const wchar_t* text) {
  std::string out;
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return out;
  out.resize(static_cast<std::size_t>(length));
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(length - 1));
  return out;
}

// The port names the serial drivers registered: values of the SERIALCOMM
// key whose data is the name ("\Device\Serial0" = "COM1").
std::vector<std::string> registeredPorts() {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return names;
  for (DWORD index = 0;; ++index) {
    wchar_t valueName[256];
    DWORD valueNameLength = 256;
    wchar_t data[256] = {};
    DWORD dataSize = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    const LONG result = RegEnumValueW(key, index, valueName, &valueNameLength, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &dataSize);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;
    data[dataSize / sizeof(wchar_t)] = L'\0';
    names.push_back(narrow(data));
  }
  RegCloseKey(key);
  return names;
}

// What the Ports device class knows of a port.
struct PortDevice {
  std::string friendlyName;  // "USB Serial Port (COM3)"
  bool bluetooth = false;
};

// Port name to what the Ports device class knows of it, for the devices
// that are present. Bluetooth's serial links are enumerated by Bluetooth:
// their instance IDs begin with BTHENUM, whatever the language of their
// friendly names.
std::map<std::string, PortDevice> portDevices() {
  std::map<std::string, PortDevice> ports;
  HDEVINFO devices = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) return ports;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
    HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) continue;
    wchar_t portName[64] = {};
    DWORD size = sizeof portName - sizeof(wchar_t);
    DWORD type = 0;
    const bool named = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(portName), &size) ==
                           ERROR_SUCCESS &&
                       type == REG_SZ;
    RegCloseKey(key);
    if (!named) continue;
    PortDevice& port = ports[narrow(portName)];
    wchar_t friendly[256] = {};
    if (SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, nullptr,
                                          reinterpret_cast<BYTE*>(friendly), sizeof friendly - sizeof(wchar_t),
                                          nullptr))
      port.friendlyName = narrow(friendly);
    wchar_t instance[512] = {};
    if (SetupDiGetDeviceInstanceIdW(devices, &device, instance, 511, nullptr))
      port.bluetooth = std::wstring_view(instance).substr(0, 8) == L"BTHENUM\\";
  }
  SetupDiDestroyDeviceInfoList(devices);
  return ports;
}

// COM2 before COM10: by the name's letters, then its number.
bool byPortOrder(const ComPortEntry& a, const ComPortEntry& b) {
  auto split = [](const std::string& name) {
    const std::size_t digits = name.find_last_not_of("0123456789") + 1;
    const std::string number = name.substr(digits);
    return std::make_pair(name.substr(0, digits), number.empty() ? -1L : std::stol(number.substr(0, 9)));
  };
  return split(a.name) < split(b.name);
}

}  // namespace

std::vector<ComPortEntry> findComPorts() {
  const std::map<std::string, PortDevice> known = portDevices();
  std::vector<ComPortEntry> ports;
  for (const std::string& name : registeredPorts()) {
    const auto found = known.find(name);
    if (found == known.end())
      ports.push_back({name, "", false});
    else
      ports.push_back({name, found->second.friendlyName, found->second.bluetooth});
  }
  return ports;
}

std::string comPortListing(std::vector<ComPortEntry> ports) {
  if (ports.empty()) return "No serial devices found.\n";
  std::sort(ports.begin(), ports.end(), byPortOrder);
  std::string text;
  for (const ComPortEntry& port : ports) {
    text += port.name;
    if (!port.friendlyName.empty()) text += "  " + port.friendlyName;
    text += "\n";
  }
  return text;
}

// Windows numbers the ports: COM1 and COM2 are themselves where present
// (defaultComPorts).
const char* const defaultCom1Device = "COM1";
const char* const defaultCom2Device = "COM2";
// "\\.\COM3" is COM3.
const std::string_view devicePathPrefix = "\\\\.\\";

std::array<std::string, 2> defaultComPorts(std::vector<ComPortEntry> present, std::string taken) {
  // "\\.\com3" is COM3 too.
  if (taken.rfind(devicePathPrefix, 0) == 0) taken.erase(0, devicePathPrefix.size());
  for (char& c : taken) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  std::erase_if(present, [&taken](const ComPortEntry& port) { return port.bluetooth || port.name == taken; });
  std::sort(present.begin(), present.end(), byPortOrder);
  const std::array<std::string, 2> own = {"COM1", "COM2"};
  const auto isPresent = [&](const std::string& name) {
    return std::any_of(present.begin(), present.end(), [&](const ComPortEntry& port) { return port.name == name; });
  };
  // The ports that are neither COM1 nor COM2, each handed out once.
  std::vector<std::string> others;
  for (const ComPortEntry& port : present)
    if (std::find(own.begin(), own.end(), port.name) == own.end()) others.push_back(port.name);
  std::array<std::string, 2> ports;
  std::size_t next = 0;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (isPresent(own[i]))
      ports[i] = own[i];
    else if (next < others.size())
      ports[i] = others[next++];
  }
  return ports;
}

std::string defaultPortDevice(int portNumber, const std::string& taken) {
  return defaultComPorts(findComPorts(), taken)[portNumber == 2 ? 1 : 0];
}

std::string shownDevice(const std::string& device) { return device.empty() ? "none" : device; }

// "COM12" and "\\.\COM12" as they stand: the port's opening makes the
// rest. A Linux device's name is met with the names of this platform.
NamedDevice namedDevice(const std::string& name) {
  if (name.rfind("/dev/", 0) == 0)
    return {"", "a Linux device name; on Windows a serial port is COM1, COM3 and so on "
                "(.\\kz417-download --list-ports shows the COM ports present)"};
  return {name, ""};
}

}  // namespace kz417
