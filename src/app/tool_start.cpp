#include "app/tool_start.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <variant>

#include "app/command_line.h"
#include "app/plan_files.h"
#include "app/send_command.h"
#include "console/run_ended.h"
#include "dialogue/download_dialogue.h"

namespace kz417 {

int startTool(const std::vector<std::string>& arguments, const ToolPlatform& platform) {
  const ParsedCommandLine parsed = parseCommandLine(arguments);
  switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::Help:
      std::fputs(usageText().c_str(), stdout);
      return 0;
    case ParsedCommandLine::Outcome::Error:
      std::fprintf(stderr, "%s\n%s\n", parsed.message.c_str(), usageHint().c_str());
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
  if (!given.refusal.empty()) {
    std::fprintf(stderr, "kz417-download: %s\n", given.refusal.c_str());
    return given.exitStatus;
  }
  if (options.dryRun) return runDryRun(given.definitions);

  // A device named on the command line that cannot be used is refused
  // before anything is drawn or sent; a default one is looked for at every
  // set-up.
  for (int port : {1, 2}) {
    if (options.simulate || !(port == 1 ? options.com1Named : options.com2Named)) continue;
    if (const auto fault = platform.checkNamedPort(options, port)) {
      std::fprintf(stderr, "%s\n", startUpRefusal(*fault).c_str());
      return 1;
    }
  }

  // Before anything is drawn or sent: the tool never runs with a record it
  // cannot keep.
  std::unique_ptr<RecordFile> record;
  if (!options.recordFile.empty()) {
    auto opened = RecordFile::open(options.recordFile, options);
    if (const auto* failed = std::get_if<std::string>(&opened)) {
      std::fprintf(stderr, "kz417-download: %s\n", failed->c_str());
      return 1;
    }
    record = std::move(std::get<std::unique_ptr<RecordFile>>(opened));
  }
  if (!options.sendDefinitions.empty()) return runSendCommand(given.definitions, options, record.get(), platform.send);

  if (const auto reason = platform.screenUnusable()) {
    std::fprintf(stderr, "%s\n", reason->c_str());
    return 1;
  }
  const PlanAndRecord planAndRecord{std::move(given.definitions), record.get()};
  return platform.runDialogue(options, planAndRecord);
}

int runToItsEnd(const std::function<void()>& screens) {
  try {
    screens();
  } catch (const RunEnded& end) {
    // Every destructor has run: the device is let go, the screen restored.
    return end.exitStatus;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "kz417-download: %s\n", failure.what());
    return 1;
  }
  return 0;
}

}  // namespace kz417
