// The files of --plan and --record.
#include "app/plan_files.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "plan/definition_list.h"
#include "platform/serial_ports.h"
#include "platform/text_files.h"
#include "sentence/definition_line.h"

namespace kz417 {

GivenDefinitions readGivenDefinitions(const CommandLine& options) {
  DefinitionList list;
  if (!options.planFile.empty()) {
    const TextFileRead plan = readTextFile(options.planFile);
    if (!plan.read()) return {{}, plan.problem, 1};
    list = readPlanText(plan.text, options.planFile);
  } else {
    std::vector<DefinitionSource> sources;
    for (const std::string& definition : options.sendDefinitions)
      sources.push_back({"--send '" + definition + "'", definition});
    list = readDefinitions(sources);
  }
  if (!list.refusal.empty()) return {{}, std::move(list.refusal), 2};
  return {std::move(list.definitions), {}, 0};
}

std::string localIsoTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localTime(now, local)) return "?";
  char stamp[32];
  if (std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local) == 0) return "?";
  // The offset is the local time read as UTC less the time itself (strftime's
  // %z names the zone on Windows), in ISO 8601's extended form: +01:00.
  std::tm asRead = local;
  const long offsetMinutes = static_cast<long>(asUtc(asRead) - now) / 60;
  const long minutes = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  char offset[48];
  std::snprintf(offset, sizeof offset, "%c%02ld:%02ld", offsetMinutes < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return std::string(stamp) + offset;
}

std::variant<std::unique_ptr<RecordFile>, std::string> RecordFile::open(const std::string& path,
                                                                         const CommandLine& options) {
  FileHandle file{};
  if (auto problem = openForAppending(path, file)) return "cannot append to the record " + path + ": " + *problem;
  if (auto problem = keepDirectoryEntry(path)) {
    closeFile(file);
    return "cannot keep the record " + path + " on the disk: " + *problem;
  }
  CommandLine devices = options;
  if (options.simulate) {
    devices.com1Device = devices.com2Device = "stand-in";
    devices.com1Named = devices.com2Named = true;
  }
  return std::unique_ptr<RecordFile>(new RecordFile(path, file, std::move(devices)));
}

RecordFile::RecordFile(std::string path, FileHandle file, CommandLine options)
    : path_(std::move(path)), file_(file), options_(std::move(options)) {}

RecordFile::~RecordFile() { closeFile(file_); }

void RecordFile::recordDownload(const SentenceDefinition& definition, int portNumber, const DownloadOutcome& outcome) {
  // The device the port leads to now, as the set-up just found it.
  const std::string device = portDevice(options_, portNumber);
  const std::string entry = recordEntry(definition, localIsoTime(), device, outcome);
  if (auto problem = appendAll(file_, entry))
    throw std::runtime_error("cannot write to the record " + path_ + ": " + *problem + "; the download of " +
                             definitionLine(definition) + " (" + outcomeText(outcome) + ") is not in it");
  if (auto problem = flushToDisk(file_))
    throw std::runtime_error("cannot flush the record " + path_ + " to the disk: " + *problem);
}

}  // namespace kz417
