// kz417-download's platform on Linux: ncursesw on the controlling terminal,
// tty devices, CLOCK_MONOTONIC, and a pseudo-terminal for the stand-in.
#include "platform/tool_platform.h"

#include <unistd.h>

#include "platform/linux/clock.h"
#include "platform/linux/serial_device.h"
#include "platform/linux/serial_ports.h"
#include "platform/linux/simulated_display.h"
#include "platform/linux/terminal.h"

namespace kz417 {

ToolPlatform toolPlatform() {
  ToolPlatform platform;
  platform.portListing = [] { return serialPortListing(findSerialPorts()); };
  platform.checkDevice = checkSerialDevice;
  platform.screenUnusable = [] { return CursesTerminal::unusableReason(); };
  platform.openTerminal = [] { return std::make_unique<CursesTerminal>(); };
  platform.openLine = [] {
    auto clock = std::make_unique<MonotonicClock>();
    auto device = std::make_unique<TtyDevice>(*clock);
    return SendLine{std::move(clock), std::move(device)};
  };
  platform.startStandIn = []() -> std::variant<std::unique_ptr<StandInDisplay>, std::string> {
    auto started = SimulatedDisplay::start();
    if (auto* failed = std::get_if<std::string>(&started)) return std::move(*failed);
    return std::unique_ptr<StandInDisplay>(std::move(std::get<std::unique_ptr<SimulatedDisplay>>(started)));
  };
  platform.standardErrorIsTerminal = [] { return isatty(STDERR_FILENO) == 1; };
  return platform;
}

}  // namespace kz417
