// The files of --plan and --record.
#include "app/plan_files.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "download/download_record.h"
#include "plan/definition_list.h"
#include "platform/serial_ports.h"
#include "platform/text_files.h"
#include "platform/usage_texts.h"
#include "sentence/definition_line.h"

namespace kz417 {

GivenDefinitions readGivenDefinitions(const CommandLine& options) {
  DefinitionList list;
  if (!options.planFile.empty()) {
    const TextFileRead plan = readTextFile(options.planFile, largestPlanSize);
    if (!plan.read()) return {{}, plan.problem, 1, {}};
    list = readPlanText(plan.text, options.planFile);
    // Empty, all comments, or the wrong file (kz417-fields' table, whose
    // lines lack a memory location, is refused by line): a dry run would
    // pass it in silence and the dialogue would start with nothing typed.
    if (list.refusal.empty() && list.definitions.empty())
      list.refusal = options.planFile + " holds no definition: one a line, such as 3 INBOD 1";
  } else {
    std::vector<DefinitionSource> sources;
    for (const std::string& definition : options.sendDefinitions)
      sources.push_back({std::string("--send ") + shellQuote + definition + shellQuote, definition});
    list = readDefinitions(sources);
  }
  if (!list.refusal.empty()) return {{}, std::move(list.refusal), 2, std::move(list.notes)};
  return {std::move(list.definitions), {}, 0, std::move(list.notes)};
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

namespace {

// Entries in UTF-8 behind UTF-16 would leave a file that neither Notepad
// nor a plan can read.
bool isInUtf16(FileHandle file) {
  std::string start;
  return !readFileStart(file, 2, start) && startsAsUtf16(start);
}

}  // namespace

std::variant<std::unique_ptr<RecordFile>, std::string> RecordFile::open(const std::string& path,
                                                                         const CommandLine& options) {
  FileHandle file{};
  if (auto problem = openForAppending(path, file)) return "cannot append to the record " + path + ": " + *problem;
  // Opened first: a FIFO is refused before any read.
  if (isInUtf16(file)) {
    closeFile(file);
    return "cannot append to the record " + path + ": " + std::string(utf16Refusal);
  }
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

namespace {

// The longest last line looked at before an entry: a definition line is a
// few hundred bytes at most, even with every answer 255 characters long.
constexpr std::size_t longestLastLine = std::size_t{8} * 1024;

// What goes before an entry so that it starts on a line of its own. A last
// line without its line end (Notepad saves so) is ended and kept as it is,
// right or wrong: a plan read from the record then takes or refuses it
// with its line number. Only what an entry cut short leaves, which no one
// writes as a whole line, is marked: the start of an entry's comment gets
// cutShortMark behind it, and the start of a definition line, which no
// plan could read, goes behind a "#" too, kept word for word. Returns where
// the file is to be cut back to first (its size when nothing is to go),
// the line that goes with it, and the text to write.
struct LastLineRepair {
  std::uint64_t keepUpTo = 0;
  std::string cutLine;
  std::string prefix;
};

// The end of what was written: a laptop that lost power mid-append can
// leave the file's length written and its last blocks zeros. Those NUL
// bytes are nothing written, and go before the next entry.
struct WrittenEnd : FileEnd {
  std::uint64_t fileSize = 0;  // NUL bytes and all
};

std::optional<std::string> readWrittenEnd(FileHandle file, WrittenEnd& end) {
  for (bool first = true;; first = false) {
    if (auto problem = readFileEnd(file, longestLastLine, end)) return problem;
    if (first) end.fileSize = end.size;
    const std::size_t written = end.tail.find_last_not_of('\0') + 1;  // 0 where all are NUL
    const std::uint64_t zeros = end.tail.size() - written;
    end.size -= zeros;
    end.tail.resize(written);
    // Zeros all through what was looked at, with more before: looked at
    // again, from before them.
    if (written != 0 || end.size == 0 || zeros == 0) return std::nullopt;
    if (auto problem = cutBack(file, end.size)) return problem;
  }
}

LastLineRepair repairLastLine(const FileEnd& end) {
  LastLineRepair repair{end.size, {}, {}};
  if (end.tail.empty() || end.tail.back() == '\n' || end.tail.back() == '\r') return repair;
  const std::size_t lineBreak = end.tail.find_last_of("\r\n");
  const bool wholeLineSeen = lineBreak != std::string::npos || end.tail.size() == end.size;
  const std::string_view line =
      lineBreak == std::string::npos ? std::string_view(end.tail) : std::string_view(end.tail).substr(lineBreak + 1);
  repair.prefix = "\n";
  // Longer than any line an entry has: someone's own.
  if (!wholeLineSeen) return repair;
  if (beginsAnOutcomeLine(line)) {
    repair.prefix = std::string(cutShortMark) + "\n";
  } else if (beginsADefinitionLine(line)) {
    repair.keepUpTo = end.size - line.size();
    repair.cutLine = std::string(line);
    repair.prefix = "# " + repair.cutLine + std::string(cutShortMark) + "\n";
  }
  return repair;
}

}  // namespace

void RecordFile::followPath() {
  switch (wherePathLeads(path_, file_)) {
    case PathLeads::ToTheFile: return;
    case PathLeads::Elsewhere:
    case PathLeads::Nowhere: break;
  }
  // Replaced (an editor saved it by renaming a new file over it) or
  // deleted: what was written since is in the file the path leads to now.
  FileHandle reopened{};
  if (auto problem = openForAppending(path_, reopened))
    throw std::runtime_error("the record " + path_ + " was replaced or deleted, and cannot be opened again: " + *problem);
  closeFile(file_);
  file_ = reopened;
  if (auto problem = keepDirectoryEntry(path_))
    throw std::runtime_error("cannot keep the record " + path_ + " on the disk: " + *problem);
}

void RecordFile::recordDownload(const SentenceDefinition& definition, int portNumber, const DownloadOutcome& outcome) {
  // The port and the device it leads to now, as the set-up just found it.
  const std::string device = portAndDevice(options_, portNumber);
  const std::string entry = recordEntry(definition, localIsoTime(), device, outcome);
  const std::string notInIt =
      "; the download of " + definitionLine(definition) + " (" + outcomeText(outcome) + ") is not in it";
  followPath();
  // Saved in UTF-16 since, in place or by a rename: refused as at the start,
  // before the NUL byte that ends it would be taken for nothing written.
  if (isInUtf16(file_))
    throw std::runtime_error("cannot append to the record " + path_ + ": " + std::string(utf16Refusal) + notInIt);
  WrittenEnd end;
  if (auto problem = readWrittenEnd(file_, end))
    throw std::runtime_error("cannot read the end of the record " + path_ + ": " + *problem + notInIt);
  const LastLineRepair repair = repairLastLine(end);
  // An entry is whole or absent: the file as it was, byte for byte (a NUL
  // byte is what cutting back to a larger size writes). Answers why not.
  const auto restore = [&]() -> std::optional<std::string> {
    if (auto cut = cutBack(file_, repair.keepUpTo)) return cut;
    if (!repair.cutLine.empty())
      if (auto put = appendAll(file_, repair.cutLine)) return put;
    if (auto grown = cutBack(file_, end.fileSize)) return grown;
    flushToDisk(file_);
    return std::nullopt;
  };
  const auto failed = [&](const std::string& problem) {
    if (auto notRestored = restore()) {
      return std::runtime_error("cannot write to the record " + path_ + ": " + problem + "; it ends in part of the entry of " +
                                definitionLine(definition) + " (" + outcomeText(outcome) +
                                "), which could not be cut off: " + *notRestored);
    }
    return std::runtime_error("cannot write to the record " + path_ + ": " + problem + notInIt);
  };
  if (repair.keepUpTo != end.fileSize) {
    if (auto problem = cutBack(file_, repair.keepUpTo)) throw failed(*problem);
  }
  if (auto problem = appendAll(file_, repair.prefix + entry)) throw failed(*problem);
  if (auto flushed = flushToDisk(file_))
    throw std::runtime_error("cannot flush the record " + path_ + " to the disk: " + *flushed);
}

}  // namespace kz417
