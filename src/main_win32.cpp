// kz417-download on Windows: the same dialogue and link as on Linux, on the
// Win32 console, a COM port and the performance counter.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "console/operator_console.h"
#include "console/run_ended.h"
#include "console/screen_console.h"
#include "console/screen_frame.h"
#include "dialogue/download_dialogue.h"
#include "link/device_uart.h"
#include "link/link_fault.h"
#include "platform/command_line.h"
#include "platform/plan_files.h"
#include "platform/send_command.h"
#include "platform/termination.h"
#include "platform/win32/com_port_device.h"
#include "platform/win32/com_ports.h"
#include "platform/win32/console_terminal.h"
#include "platform/win32/performance_clock.h"

namespace {

int run(const kz417::CommandLine& options, const std::string& notice, const kz417::DialogueSupport& support) {
  using namespace kz417;
  // A closing window ends the run on the main line, where the console is
  // restored.
  installTerminationHandlers();
  try {
    ConsoleTerminal terminal;
    PerformanceClock clock;
    ComPortDevice device(clock);
    DeviceUart uart(device, clock, options.com1Device, options.com2Device);
    ScreenConsole screen;
    OperatorConsole console{screen, terminal, terminal};
    drawFrame(screen, notice);
    runDownloadDialogue(console, uart, clock, support);
  } catch (const kz417::RunEnded& end) {
    // Every destructor has run: the port is closed, the console restored.
    return end.exitStatus;
  } catch (const std::exception& failure) {
    // Not a way to end, but caught so the destructors still restore the
    // console before the reason is told.
    std::fprintf(stderr, "kz417-download: %s\n", failure.what());
    return 1;
  }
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
      std::fputs(kz417::comPortListing(kz417::findComPorts()).c_str(), stdout);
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

  // A port named on the command line that cannot be used is refused before
  // anything is drawn or sent, as on Linux; a default one is tried at the
  // set-up.
  for (int port : {1, 2}) {
    if (!(port == 1 ? options.com1Named : options.com2Named)) continue;
    if (const auto fault = kz417::checkComPort(kz417::portDevice(options, port), port)) {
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

  if (const auto reason = kz417::ConsoleTerminal::unusableReason()) {
    std::fprintf(stderr, "%s\n", reason->c_str());
    return 1;
  }
  const kz417::DialogueSupport support{std::move(given.definitions), record.get()};
  return run(options, kz417::portNotice(options), support);
}
