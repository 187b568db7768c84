// kz417-download's platform on Linux: ncursesw on the controlling terminal,
// tty devices, CLOCK_MONOTONIC.
#include "platform/tool_platform.h"

#include <unistd.h>

#include "platform/linux/clock.h"
#include "platform/linux/serial_device.h"
#include "platform/linux/serial_ports.h"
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
  platform.standardErrorIsTerminal = [] { return isatty(STDERR_FILENO) == 1; };
  return platform;
}

}  // namespace kz417
