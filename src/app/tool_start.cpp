#include "app/tool_start.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "app/command_line.h"
#include "app/plan_files.h"
#include "app/send_command.h"
#include "app/standard_error.h"
#include "console/message_lines.h"
#include "console/operator_console.h"
#include "console/program_names.h"
#include "console/run_ended.h"
#include "console/screen_console.h"
#include "console/screen_frame.h"
#include "dialogue/download_dialogue.h"
#include "link/device_uart.h"
#include "platform/simulated_display.h"
#include "platform/termination.h"

namespace kz417 {

namespace {

// The terminal's title follows NEW_TITLE, where one is given.
int runDialogue(const CommandLine& options, const std::string& notice, const PlanAndRecord& planAndRecord,
                const ToolPlatform& platform, std::function<std::optional<std::string>()> newTitle = {}) {
  // Before the terminal is opened, so curses installs no cleanup handlers
  // of its own: the terminal is restored here, on the main line, as the
  // console is when its window closes.
  installTerminationHandlers();
  return runToItsEnd([&] {
    const std::unique_ptr<OperatorTerminal> terminal = platform.openTerminal();
    if (newTitle) terminal->followTitle(std::move(newTitle));
    const SendLine line = platform.openLine();
    // Asked at every set-up: an adapter plugged in meanwhile is found.
    DeviceUart uart(*line.device, *line.clock, [&options](int port) { return portDevice(options, port); });
    ScreenConsole screen;
    OperatorConsole console{screen, *terminal, *terminal};
    drawFrame(screen, notice);
    runDownloadDialogue(console, uart, *line.clock, planAndRecord);
  });
}

// COM1 and COM2 lead to the stand-in; once the terminal is restored, what it
// received goes to standard output.
int runSimulated(CommandLine options, const PlanAndRecord& planAndRecord, const ToolPlatform& platform) {
  auto started = SimulatedDisplay::start();
  if (const auto* failed = std::get_if<std::string>(&started)) {
    tellOnStandardError(std::string(downloadProgramName) + ": " + *failed);
    return 1;
  }
  SimulatedDisplay& display = *std::get<std::unique_ptr<SimulatedDisplay>>(started);
  options.com1Device = options.com2Device = display.path();
  options.com1Named = options.com2Named = true;
  CommandLine shown;
  shown.com1Device = shown.com2Device = "stand-in";
  // The stand-in's verdict on each download stands in the terminal's title
  // as soon as it is judged, for the 'Good' question.
  const int status =
      runDialogue(options, portNotice(shown), planAndRecord, platform, [&display] { return display.takeTitle(); });
  std::fputs(simulationReport(display.stop()).c_str(), stdout);
  return status;
}

}  // namespace

int startTool(const std::vector<std::string>& arguments, const ToolPlatform& platform) {
  const ParsedCommandLine parsed = parseCommandLine(arguments);
  switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::Help:
      std::fputs(usageText().c_str(), stdout);
      return 0;
    case ParsedCommandLine::Outcome::Error:
      std::fprintf(stderr, "%s\n%s\n", fittedMessage(parsed.message).c_str(), usageHint().c_str());
      return 2;
    case ParsedCommandLine::Outcome::Version:
      std::fputs(versionText().c_str(), stdout);
      return 0;
    case ParsedCommandLine::Outcome::ListPorts:
      std::fputs(platform.portListing().c_str(), stdout);
      return 0;
    case ParsedCommandLine::Outcome::Run:
      break;
  }
  const CommandLine& options = parsed.options;
  GivenDefinitions given = readGivenDefinitions(options);
  // Nothing of a plan is passed over without a word.
  for (const std::string& note : given.notes) tellOnStandardError(std::string(downloadProgramName) + ": " + note);
  if (!given.refusal.empty()) {
    tellOnStandardError(std::string(downloadProgramName) + ": " + given.refusal);
    return given.exitStatus;
  }
  if (options.dryRun) return runDryRun(given.definitions);

  // A device named on the command line that cannot be used is refused
  // before anything is drawn or sent; a default one is looked for at every
  // set-up.
  for (int port : {1, 2}) {
    if (options.simulate || !(port == 1 ? options.com1Named : options.com2Named)) continue;
    if (const auto fault = platform.checkDevice(portDevice(options, port), port)) {
      tellOnStandardError(startUpRefusal(*fault));
      return 1;
    }
  }

  // Before anything is drawn or sent: the tool never runs with a record it
  // cannot keep.
  std::unique_ptr<RecordFile> record;
  if (!options.recordFile.empty()) {
    auto opened = RecordFile::open(options.recordFile, options);
    if (const auto* failed = std::get_if<std::string>(&opened)) {
      tellOnStandardError(std::string(downloadProgramName) + ": " + *failed);
      return 1;
    }
    record = std::move(std::get<std::unique_ptr<RecordFile>>(opened));
  }
  if (!options.sendDefinitions.empty()) return runSendCommand(given.definitions, options, record.get(), platform);

  if (const auto reason = platform.screenUnusable()) {
    tellOnStandardError(*reason);
    return 1;
  }
  PlanAndRecord planAndRecord{std::move(given.definitions), record.get(), {}};
  if (options.simulate) return runSimulated(options, planAndRecord, platform);
  // The stand-in display never goes away; only a real port's notice changes.
  planAndRecord.portNotice = [&options](int absentPort) { return presentPortNotice(options, absentPort); };
  return runDialogue(options, presentPortNotice(options), planAndRecord, platform);
}

int runToItsEnd(const std::function<void()>& screens) {
  try {
    screens();
  } catch (const RunEnded& end) {
    // Every destructor has run: the device is let go, the screen restored.
    return end.exitStatus;
  } catch (const std::exception& failure) {
    tellOnStandardError(std::string(downloadProgramName) + ": " + failure.what());
    return 1;
  }
  return 0;
}

}  // namespace kz417
