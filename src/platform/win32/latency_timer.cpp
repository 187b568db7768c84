#include "platform/win32/latency_timer.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace kz417 {
namespace {

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The names of KEY's subkeys.
std::vector<std::string> subkeys(HKEY key) {
  std::vector<std::string> names;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD length = sizeof name;
    if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  return names;
}

}  // namespace

std::optional<LatencyTimer> findLatencyTimer(const std::string& port, const std::string& enumerated) {
  std::string wanted = upper(port);
  if (wanted.rfind("\\\\.\\", 0) == 0) wanted.erase(0, 4);
  HKEY devices = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, enumerated.c_str(), 0, KEY_READ, &devices) != ERROR_SUCCESS)
    return std::nullopt;
  std::optional<LatencyTimer> found;
  // ENUMERATED\<device>\<instance>\Device Parameters holds PortName and LatencyTimer.
  for (const std::string& device : subkeys(devices)) {
    HKEY instances = nullptr;
    if (RegOpenKeyExA(devices, device.c_str(), 0, KEY_READ, &instances) != ERROR_SUCCESS) continue;
    for (const std::string& instance : subkeys(instances)) {
      const std::string parameters = instance + "\\Device Parameters";
      char name[64] = {};
      DWORD nameLength = sizeof name - 1;
      DWORD milliseconds = 0;
      DWORD valueLength = sizeof milliseconds;
      if (RegGetValueA(instances, parameters.c_str(), "PortName", RRF_RT_REG_SZ, nullptr, name, &nameLength) !=
              ERROR_SUCCESS ||
          upper(name) != wanted)
        continue;
      if (RegGetValueA(instances, parameters.c_str(), "LatencyTimer", RRF_RT_REG_DWORD, nullptr, &milliseconds,
                       &valueLength) != ERROR_SUCCESS)
        continue;
      const std::string where = "HKEY_LOCAL_MACHINE\\" + enumerated + "\\" + device + "\\" + parameters;
      found = LatencyTimer{static_cast<int>(milliseconds), where + "\\LatencyTimer",
                           "the Device Manager: " + port + "'s Properties, Port Settings, Advanced, Latency Timer"};
    }
    RegCloseKey(instances);
    if (found) break;
  }
  RegCloseKey(devices);
  return found;
}

}  // namespace kz417
