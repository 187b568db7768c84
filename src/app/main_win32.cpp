// kz417-download on Windows: the same dialogue and link as on Linux, on the
// Win32 console, a COM port and the performance counter.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "app/tool_start.h"
#include "console/operator_console.h"
#include "console/screen_console.h"
#include "console/screen_frame.h"
#include "dialogue/download_dialogue.h"
#include "link/device_uart.h"
#include "link/link_fault.h"
#include "platform/termination.h"
#include "platform/usage_texts.h"
#include "platform/win32/clock.h"
#include "platform/win32/serial_device.h"
#include "platform/win32/serial_ports.h"
#include "platform/win32/terminal.h"

namespace {

int run(const kz417::CommandLine& options, const std::string& notice, const kz417::PlanAndRecord& planAndRecord) {
  using namespace kz417;
  // A closing window ends the run on the main line, where the console is
  // restored.
  installTerminationHandlers();
  return runToItsEnd([&] {
    ConsoleTerminal terminal;
    PerformanceClock clock;
    ComPortDevice device(clock);
    // Asked at every set-up: an adapter plugged in meanwhile is found.
    DeviceUart uart(device, clock, [&options](int port) { return portDevice(options, port); });
    ScreenConsole screen;
    OperatorConsole console{screen, terminal, terminal};
    drawFrame(screen, notice);
    runDownloadDialogue(console, uart, clock, planAndRecord);
  });
}

}  // namespace

int main(int argc, char* argv[]) {
  using namespace kz417;
  useListPortsCommand(listPortsCommand);
  ToolPlatform platform;
  platform.portListing = [] { return comPortListing(findComPorts()); };
  platform.checkNamedPort = [](const CommandLine& options, int port) {
    return checkComPort(portDevice(options, port), port);
  };
  platform.screenUnusable = [] { return ConsoleTerminal::unusableReason(); };
  platform.runDialogue = [](const CommandLine& options, const PlanAndRecord& planAndRecord) {
    return run(options, presentPortNotice(options), planAndRecord);
  };
  platform.send.openLine = [] {
    auto clock = std::make_unique<PerformanceClock>();
    auto device = std::make_unique<ComPortDevice>(*clock);
    return SendLine{std::move(clock), std::move(device)};
  };
  // A console it can draw in: GetFileType would count NUL as a character
  // device too.
  platform.send.standardErrorIsTerminal = [] {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
  };
  return startTool(std::vector<std::string>(argv + 1, argv + argc), platform);
}
