#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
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
#include "platform/linux/clock.h"
#include "platform/linux/serial_device.h"
#include "platform/linux/serial_ports.h"
#include "platform/linux/simulated_display.h"
#include "platform/linux/terminal.h"
#include "link/link_fault.h"
#include "platform/termination.h"
#include "platform/usage_texts.h"

namespace {

// The terminal's title follows NEW_TITLE, where one is given.
int run(const kz417::CommandLine& options, const std::string& notice, const kz417::PlanAndRecord& planAndRecord,
        std::function<std::optional<std::string>()> newTitle = {}) {
  using namespace kz417;
  // Before curses starts, so it installs no cleanup handlers of its own for
  // these: the terminal is restored here, on the main line.
  installTerminationHandlers();
  return runToItsEnd([&] {
    CursesTerminal terminal;
    if (newTitle) terminal.followTitle(newTitle);
    MonotonicClock clock;
    TtyDevice device(clock);
    // Asked at every set-up: an adapter plugged in meanwhile is found.
    DeviceUart uart(device, clock, [&options](int port) { return portDevice(options, port); });
    ScreenConsole screen;
    OperatorConsole console{screen, terminal, terminal};
    drawFrame(screen, notice);
    runDownloadDialogue(console, uart, clock, planAndRecord);
  });
}

// COM1 and COM2 lead to the stand-in; once the terminal is restored, what it
// received goes to standard output.
int runSimulated(kz417::CommandLine options, const kz417::PlanAndRecord& planAndRecord) {
  using namespace kz417;
  auto started = SimulatedDisplay::start();
  if (const auto* failed = std::get_if<std::string>(&started)) {
    std::fprintf(stderr, "kz417-download: %s\n", failed->c_str());
    return 1;
  }
  SimulatedDisplay& display = *std::get<std::unique_ptr<SimulatedDisplay>>(started);
  options.com1Device = options.com2Device = display.path();
  options.com1Named = options.com2Named = true;
  CommandLine shown;
  shown.com1Device = shown.com2Device = "stand-in";
  // The stand-in's verdict on each download stands in the terminal's title
  // as soon as it is judged, for the 'Good' question.
  const int status = run(options, portNotice(shown), planAndRecord, [&display] { return display.takeTitle(); });
  std::fputs(simulationReport(display.stop()).c_str(), stdout);
  return status;
}

}  // namespace

int main(int argc, char* argv[]) {
  using namespace kz417;
  useListPortsCommand(listPortsCommand);
  ToolPlatform platform;
  platform.portListing = [] { return serialPortListing(findSerialPorts()); };
  platform.checkNamedPort = [](const CommandLine& options, int port) {
    return checkSerialDevice(portDevice(options, port), port);
  };
  platform.screenUnusable = [] { return CursesTerminal::unusableReason(); };
  platform.runDialogue = [](const CommandLine& options, const PlanAndRecord& planAndRecord) {
    if (options.simulate) return runSimulated(options, planAndRecord);
    return run(options, presentPortNotice(options), planAndRecord);
  };
  platform.send.openLine = [] {
    auto clock = std::make_unique<MonotonicClock>();
    auto device = std::make_unique<TtyDevice>(*clock);
    return SendLine{std::move(clock), std::move(device)};
  };
  platform.send.standardErrorIsTerminal = [] { return isatty(STDERR_FILENO) == 1; };
  return startTool(std::vector<std::string>(argv + 1, argv + argc), platform);
}
