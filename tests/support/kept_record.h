#pragma once

#include <functional>
#include <string>
#include <vector>

#include "download/download_record.h"
#include "sentence/definition_line.h"

namespace kz417::testing {

// A record that keeps what it was told: one "line  port  outcome" entry a
// download, and how far the run had come at each.
class KeptRecord : public DownloadRecord {
 public:
  void recordDownload(const SentenceDefinition& definition, int portNumber, const DownloadOutcome& outcome) override {
    entries.push_back(definitionLine(definition) + "  COM" + std::to_string(portNumber) + "  " + outcomeText(outcome));
    if (progress) reachedAt.push_back(progress());
  }
  std::vector<std::string> entries;
  std::function<std::size_t()> progress;  // e.g. the questions asked so far
  std::vector<std::size_t> reachedAt;
};

}  // namespace kz417::testing
