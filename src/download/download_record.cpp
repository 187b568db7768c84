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
  // Good and unconfirmed downloads leave the definition line bare; the other two outcomes turn it
  // into a comment as well.
  const bool taken = outcome.kind == DownloadOutcome::Kind::Good || outcome.kind == DownloadOutcome::Kind::SentNotConfirmed;
  std::string entry = taken ? "" : "# ";
  entry += definitionLine(definition);
  // Neither a device's name nor a reason breaks the record's lines.
  std::string comment = "# " + std::string(localTime) + "  " + std::string(device) + "  " + outcomeText(outcome);
  for (char& c : comment)
    if (c == '\n' || c == '\r') c = ' ';
  return entry + "\n" + comment + "\n";
}

namespace {

constexpr std::string_view timeForm = "0000-00-00T00:00:00";
constexpr std::string_view offsetForm = "+00:00";

// Whether TEXT has the characters of PATTERN's start: "0" a digit, "+" a
// sign, others themselves.
bool beginsLike(std::string_view text, std::string_view pattern) {
  if (text.size() > pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (pattern[i] == '0' ? !digit : pattern[i] == '+' ? text[i] != '+' && text[i] != '-' : text[i] != pattern[i])
      return false;
  }
  return true;
}

// 2026-12-24T09:14:03 and an offset (+01:00, -05:30, or Z), or "?".
bool isRecordTime(std::string_view time) {
  if (time == "?") return true;
  if (time.size() < timeForm.size() || !beginsLike(time.substr(0, timeForm.size()), timeForm)) return false;
  const std::string_view offset = time.substr(timeForm.size());
  return offset == "Z" || (offset.size() == offsetForm.size() && beginsLike(offset, offsetForm));
}

}  // namespace

bool isOutcomeLine(std::string_view line) {
  // An editor may have left a CR or blanks at its end.
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  if (!line.starts_with("# ")) return false;
  line.remove_prefix(2);
  // An accepted time contains no blanks, so the first double blank must be the one behind it.
  const std::size_t timeEnd = line.find("  ");
  if (timeEnd == std::string_view::npos || !isRecordTime(line.substr(0, timeEnd))) return false;
  const std::string_view rest = line.substr(timeEnd + 2);
  // The device's words stand before the outcome, a stopped reason after it.
  using Kind = DownloadOutcome::Kind;
  // These outcomes end the line, so they are compared at its end, whatever the device's name
  // contains.
  for (const Kind kind : {Kind::Good, Kind::NotGood, Kind::SentNotConfirmed})
    if (rest.ends_with("  " + outcomeText({kind, {}}))) return true;
  // A reason of any wording may follow, so this outcome is searched for anywhere behind the time.
  return rest.find("  " + outcomeText({Kind::Stopped, {}})) != std::string_view::npos;
}

bool beginsAnOutcomeLine(std::string_view line) {
  if (isOutcomeLine(line)) return false;
  if (line == "#") return true;
  if (!line.starts_with("# ")) return false;
  line.remove_prefix(2);
  // The time, cut or whole; after it the device's words and the outcome,
  // which a cut may end anywhere, behind the two blanks that part them.
  std::string_view after;
  if (line.starts_with('?')) {
    after = line.substr(1);
  } else {
    if (line.size() <= timeForm.size()) return beginsLike(line, timeForm);
    if (!beginsLike(line.substr(0, timeForm.size()), timeForm)) return false;
    const std::string_view offset = line.substr(timeForm.size());
    if (offset.starts_with('Z')) {
      after = offset.substr(1);
    } else {
      if (offset.size() <= offsetForm.size()) return beginsLike(offset, offsetForm);
      if (!beginsLike(offset.substr(0, offsetForm.size()), offsetForm)) return false;
      after = offset.substr(offsetForm.size());
    }
  }
  return after.size() <= 2 ? std::string_view("  ").starts_with(after) : after.starts_with("  ");
}

}  // namespace kz417
