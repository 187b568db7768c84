// kz417-download's platform on Windows: the Win32 console, COM ports and
// the performance counter.
#include "platform/tool_platform.h"

#include <windows.h>

#include "platform/win32/clock.h"
#include "platform/win32/serial_device.h"
#include "platform/win32/serial_ports.h"
#include "platform/win32/terminal.h"

namespace kz417 {

ToolPlatform toolPlatform() {
  ToolPlatform platform;
  platform.portListing = [] { return comPortListing(findComPorts()); };
  platform.checkDevice = checkComPort;
  platform.screenUnusable = [] { return ConsoleTerminal::unusableReason(); };
  platform.openTerminal = [] { return std::make_unique<ConsoleTerminal>(); };
  platform.openLine = [] {
    auto clock = std::make_unique<PerformanceClock>();
    auto device = std::make_unique<ComPortDevice>(*clock);
    return SendLine{std::move(clock), std::move(device)};
  };
  // A console it can draw in: GetFileType would count NUL as a character
  // device too.
  platform.standardErrorIsTerminal = [] {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
  };
  return platform;
}

}  // namespace kz417
