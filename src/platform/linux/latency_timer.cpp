#include "platform/linux/latency_timer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace kz417 {

std::optional<LatencyTimer> findLatencyTimer(const std::string& device, const std::string& sysfs) {
  std::error_code failed;
  // A by-id name is a link: the tty's own name is where it leads.
  const std::filesystem::path resolved = std::filesystem::canonical(device, failed);
  if (failed) return std::nullopt;
  // The usb-serial drivers show it on the port, which the tty's device leads to.
  const std::string setting = sysfs + "/class/tty/" + resolved.filename().string() + "/device/latency_timer";
  std::ifstream file(setting);
  int milliseconds = 0;
  if (!(file >> milliseconds) || milliseconds < 0) return std::nullopt;
  return LatencyTimer{milliseconds, setting, "echo 1 | sudo tee " + setting};
}

}  // namespace kz417
