#include "download/download_record.h"

#include "sentence/definition_line.h"

namespace kz417 {

std::string outcomeText(const DownloadOutcome& outcome) {
  switch (outcome.kind) {
    case DownloadOutcome::Kind::Good: return "good";
    case DownloadOutcome::Kind::NotGood: return "not good";
    case DownloadOutcome::Kind::Stopped: return "stopped: " + outcome.reason;
    case DownloadOutcome::Kind::SentNotConfirmed: break;
  }
  return "sent, not confirmed";
}

std::string recordEntry(const SentenceDefinition& definition, std::string_view localTime, std::string_view device,
                        const DownloadOutcome& outcome) {
  const bool taken = outcome.kind == DownloadOutcome::Kind::Good || outcome.kind == DownloadOutcome::Kind::SentNotConfirmed;
  std::string entry = taken ? "" : "# ";
  entry += definitionLine(definition);
  entry += "\n# ";
  entry += localTime;
  entry += "  ";
  entry += device;
  entry += "  ";
  // A reason never breaks the record's lines.
  std::string outcomeLine = outcomeText(outcome);
  for (char& c : outcomeLine)
    if (c == '\n' || c == '\r') c = ' ';
  entry += outcomeLine;
  entry += '\n';
  return entry;
}

}  // namespace kz417
