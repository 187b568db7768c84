#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "download/download_record.h"
#include "platform/text_files.h"

namespace kz417 {

// The definitions that --plan or --send give, read and checked; or why
// they cannot be used, with the exit status for it (1: the plan cannot be
// read, 2: a definition is refused, or the plan holds none).
struct GivenDefinitions {
  std::vector<SentenceDefinition> definitions;
  std::string refusal;
  int exitStatus = 0;
  // A record read as a plan: the lines left out as cut short (DefinitionList).
  std::vector<std::string> notes;
};
GivenDefinitions readGivenDefinitions(const CommandLine& options);

// The local time now, ISO 8601 with its offset: "2026-12-24T01:15:00+01:00".
std::string localIsoTime();

// The --record file, opened for appending at start. Each entry is written
// and flushed to the disk (fsync; FlushFileBuffers on Windows, where the
// file is written through as well) before recordDownload returns, so a
// laptop that dies loses nothing already confirmed. An entry is whole or
// absent: one that cannot be written whole is cut off again. It starts on a
// line of its own, and goes where the path leads at the time, even when an
// editor has replaced the file since.
class RecordFile : public DownloadRecord {
 public:
  // The record, or why it cannot be kept. Each entry names the device its
  // port leads to ("stand-in" under --simulate).
  static std::variant<std::unique_ptr<RecordFile>, std::string> open(const std::string& path, const CommandLine& options);
  ~RecordFile() override;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Throws std::runtime_error when the entry cannot be kept.
  void recordDownload(const SentenceDefinition& definition, int portNumber, const DownloadOutcome& outcome) override;

 private:
  RecordFile(std::string path, FileHandle file, CommandLine options);
  // Opens the path anew where it no longer leads to the open file.
  void followPath();
  std::string path_;
  FileHandle file_;
  CommandLine options_;
};

}  // namespace kz417
