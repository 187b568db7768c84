#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "console/operator_console.h"
#include "console/run_ended.h"
#include "console/screen_console.h"
#include "console/screen_frame.h"
#include "dialogue/download_dialogue.h"
#include "link/device_uart.h"
#include "platform/command_line.h"
#include "platform/curses_terminal.h"
#include "platform/monotonic_clock.h"
#include "platform/plan_files.h"
#include "platform/send_command.h"
#include "platform/serial_ports.h"
#include "platform/simulated_display.h"
#include "platform/termination.h"
#include "platform/tty_device.h"

namespace {

int run(const kz417::CommandLine& options, const std::string& notice, const kz417::DialogueSupport& support) {
  using namespace kz417;
  // Before curses starts, so it installs no cleanup handlers of its own for
  // these: the terminal is restored here, on the main line.
  installTerminationHandlers();
  try {
    CursesTerminal terminal;
    MonotonicClock clock;
    TtyDevice device(clock);
    // Asked at every set-up: an adapter plugged in meanwhile is found.
    DeviceUart uart(device, clock, [&options](int port) { return portDevice(options, port); });
    ScreenConsole screen;
    OperatorConsole console{screen, terminal, terminal};
    drawFrame(screen, notice);
    runDownloadDialogue(console, uart, clock, support);
  } catch (const kz417::RunEnded& end) {
    // Every destructor has run: the device is closed, the terminal restored.
    return end.exitStatus;
  } catch (const std::exception& failure) {
    // Not a way to end, but caught so the destructors still restore the
    // terminal before the reason is told.
    std::fprintf(stderr, "kz417-download: %s\n", failure.what());
    return 1;
  }
}

// COM1 and COM2 lead to the stand-in; once the terminal is restored, what it
// received goes to standard output.
int runSimulated(kz417::CommandLine options, const kz417::DialogueSupport& support) {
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
  const int status = run(options, portNotice(shown), support);
  std::fputs(simulationReport(display.stop()).c_str(), stdout);
  return status;
}

}  // namespace

int main(int argc, char* argv[]) {
  using kz417::ParsedCommandLine;
  const ParsedCommandLine parsed = kz417::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::Help:
      std::fputs(kz417::usageText().c_str(), stdout);
      return 0;
    case ParsedCommandLine::Outcome::Error:
      std::fprintf(stderr, "%s\n%s\n", parsed.message.c_str(), kz417::usageHint().c_str());
      return 2;
    case ParsedCommandLine::Outcome::Version:
      std::fputs(kz417::versionText().c_str(), stdout);
      return 0;
    case ParsedCommandLine::Outcome::ListPorts:
      std::fputs(kz417::serialPortListing(kz417::findSerialPorts()).c_str(), stdout);
      return 0;
    case ParsedCommandLine::Outcome::Run:
      break;
  }
  const kz417::CommandLine& options = parsed.options;
  kz417::GivenDefinitions given = kz417::readGivenDefinitions(options);
  if (!given.refusal.empty()) {
    std::fprintf(stderr, "kz417-download: %s\n", given.refusal.c_str());
    return given.exitStatus;
  }
  if (options.dryRun) return kz417::runDryRun(given.definitions);

  // A device named on the command line that cannot be used is refused
  // before anything is drawn or sent; a default one is looked for at every
  // set-up.
  for (int port : {1, 2}) {
    if (options.simulate || !(port == 1 ? options.com1Named : options.com2Named)) continue;
    if (const auto fault = kz417::checkSerialDevice(kz417::portDevice(options, port), port)) {
      std::fprintf(stderr, "%s\n", kz417::startUpRefusal(*fault).c_str());
      return 1;
    }
  }

  // Before anything is drawn or sent: the tool never runs with a record it
  // cannot keep.
  std::unique_ptr<kz417::RecordFile> record;
  if (!options.recordFile.empty()) {
    auto opened = kz417::RecordFile::open(options.recordFile, options);
    if (const auto* failed = std::get_if<std::string>(&opened)) {
      std::fprintf(stderr, "kz417-download: %s\n", failed->c_str());
      return 1;
    }
    record = std::move(std::get<std::unique_ptr<kz417::RecordFile>>(opened));
  }
  if (!options.sendDefinitions.empty()) return kz417::runSendCommand(given.definitions, options, record.get());

  if (const auto reason = kz417::CursesTerminal::unusableReason()) {
    std::fprintf(stderr, "%s\n", reason->c_str());
    return 1;
  }
  const kz417::DialogueSupport support{std::move(given.definitions), record.get()};
  if (options.simulate) return runSimulated(options, support);
  return run(options, kz417::portNotice(kz417::shownPortDevices(options)), support);
}
