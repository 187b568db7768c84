#include "fields/table_text.h"

#include <algorithm>
#include <cstdio>

namespace kz417 {
namespace {

// Two columns short of valueColumn, to leave room for "# " between the definition and the value.
constexpr std::size_t definitionWidth = valueColumn - 2;

std::string counted(long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string padded(std::string text, std::size_t width) {
  // Two blanks at least, so that a long value stays apart from its meaning.
  text.resize(std::max(width, text.size() + 2), ' ');
  return text;
}

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Any text from the bus in a comment (an address, a transducer type) is
// kept short enough to stay on its line: a long one shows its start and its
// end around "...", never broken over two lines.
std::string shortened(const std::string& text) {
  if (text.size() <= longestShownName) return text;
  constexpr std::size_t kept = (longestShownName - 3) / 2;
  return text.substr(0, kept) + "..." + text.substr(text.size() - kept);
}

// The counts come before the title, so that a narrow window cuts the title.
std::string heading(const AddressEntry& entry, const TableView& view) {
  std::string line = "# " + shortened(entry.address) + ": " + counted(entry.seen, "seen", "seen") + ", " +
                     counted(entry.checksumsWrong, "checksum wrong", "checksums wrong");
  if (entry.overLong > 0) line += ", " + std::to_string(entry.overLong) + " over 82 characters";
  if (entry.cutShort > 0) line += ", " + std::to_string(entry.cutShort) + " cut short";
  if (view.showAge) {
    line += ", last seen " + secondsText(view.now - entry.lastSeenTime) + " s ago";
  } else {
    line += ", last on line " + std::to_string(entry.lastSeenLine);
  }
  const std::string_view title = sentenceTitle(entry.address);
  line += title.empty() ? "; not in the catalogue" : "; " + std::string(title);
  return line;
}

// A definition, then a comment of a plan line: pasted behind a memory
// location, the whole line is a line of a plan.
std::string fieldText(const AddressEntry& entry, const FieldLine& field) {
  std::string line;
  if (!field.definition.empty()) {
    line = padded(field.definition, definitionWidth) + "# ";
  } else {
    std::string where = "# " + shortened(entry.address) + " ";
    if (!field.transducerType.empty()) where += shortened(field.transducerType) + " ";
    where += std::to_string(field.commaCount);
    line = padded(where, definitionWidth) + "  ";
  }
  line += padded(field.value.empty() ? "(empty)" : field.value, valueWidth);
  line += field.meaning;
  if (!field.refusal.empty())
    line += std::string(field.meaning.empty() ? "" : "  ") + "(no definition: " + field.refusal + ")";
  return trimmed(line);
}

}  // namespace

std::string secondsText(double value) {
  // A negative time is shown as 0.0, and snprintf cuts a number too long for the 32 bytes instead
  // of writing past them.
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value < 0 ? 0.0 : value);
  return text;
}

std::string printableText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (char byte : text) {
    const auto code = static_cast<unsigned char>(byte);
    shown.push_back(code >= 0x20 && code <= 0x7E ? byte : '?');
  }
  return shown;
}

std::string summaryLine(const std::string& source, const ReaderCounts& counts) {
  std::string summary = "# " + source + ": " + counted(counts.sentences, "sentence", "sentences");
  if (counts.brokenSentences > 0)
    summary += "; " + counted(counts.brokenSentences, "cut short or damaged", "cut short or damaged");
  if (counts.skippedBytes > 0) summary += "; " + counted(counts.skippedBytes, "byte", "bytes") + " skipped as noise";
  return summary;
}

std::string noiseLine(const ReaderCounts& counts) {
  // A bus read at the wrong speed, or with its wires swapped, gives bytes
  // that seldom make a sentence.
  const long noiseAllowed = static_cast<long>(SentenceReader::longestAllowed) * std::max(counts.sentences, 4L);
  // With 10 sentences, 820 skipped bytes pass and 821 bring up the question. Counting at least 4
  // sentences allows 328 bytes before the first one, as reading may begin in the middle of a line.
  if (counts.skippedBytes > noiseAllowed)
    return "# more noise than sentences: is the baud rate right (--baud), and the wiring?";
  return {};
}

// "DBT" names both "SDDBT" and "IIDBT", while "SDDBT" names only itself. An address beginning with
// P must be given whole.
bool namesAddress(std::string_view word, std::string_view address) {
  if (word == address) return true;
  return word.size() == 3 && address.size() == 5 && address.front() != 'P' && address.substr(2) == word;
}

bool shownIn(const TableView& view, std::string_view address) {
  return view.only.empty() || std::any_of(view.only.begin(), view.only.end(),
                                          [&](const std::string& word) { return namesAddress(word, address); });
}

void appendFitted(std::vector<std::string>& lines, std::string line, std::size_t indent, char mark) {
  // A first part of nothing but blanks behind the first character would
  // leave it alone on a line, a bare mark: blanks to the width go, and a
  // cut among them falls at the last column instead.
  if (const std::size_t text = line.find_first_not_of(' ', 1);
      line.size() > lineWidth && text != std::string::npos && text >= lineWidth)
    line.erase(2, text - 2);
  while (line.size() > lineWidth) {
    // The last blank that leaves the first part within the width, behind
    // the indent, so that a definition is never broken.
    std::size_t cut = line.rfind(' ', lineWidth);
    if (cut == std::string::npos || cut <= indent || line.find_last_not_of(' ', cut) == 0) cut = lineWidth;
    lines.push_back(trimmed(line.substr(0, cut)));
    const std::size_t rest = line.find_first_not_of(' ', cut);
    if (rest == std::string::npos) return;
    line = std::string(1, mark) + std::string(indent - 1, ' ') + line.substr(rest);
  }
  lines.push_back(std::move(line));
}

std::vector<std::string> tableLines(const FieldTable& table, const ReaderCounts& counts, const TableView& view) {
  std::vector<std::string> lines;
  std::string summary = summaryLine(view.source, counts);
  if (!view.only.empty()) {
    summary += "; only";
    for (const std::string& word : view.only) summary += " " + word;
    summary += " shown";
  }
  appendFitted(lines, printableText(summary), commentIndent);
  if (const std::string noise = noiseLine(counts); !noise.empty()) lines.push_back(noise);
  // Words that named nothing are said so, rather than left to an empty table.
  const auto& entries = table.entries();
  if (!view.only.empty() && std::none_of(entries.begin(), entries.end(), [&](const auto& entry) {
        return shownIn(view, entry.first);
      })) {
    std::string words;
    for (const std::string& word : view.only) words += (words.empty() ? "" : " or ") + word;
    appendFitted(lines,
                 printableText("# nothing " + std::string(view.showAge ? "has matched " : "matched ") + words +
                               (view.showAge ? " yet" : "") +
                               ": no sentence of this bus has that address (SDDBT) or sentence type (DBT)"),
                 commentIndent);
  }
  for (const auto& [address, entry] : table.entries()) {
    if (!shownIn(view, address)) continue;
    // Addresses, values, names and the reasons that quote them all come
    // from the bus.
    lines.emplace_back();
    appendFitted(lines, printableText(heading(entry, view)), commentIndent);
    std::string refusal = entryRefusal(entry);
    // The reason may quote the address, shortened as in the heading.
    if (const std::string shown = shortened(address); shown != address)
      for (auto at = refusal.find(address); at != std::string::npos; at = refusal.find(address, at + shown.size()))
        refusal.replace(at, address.size(), shown);
    if (!refusal.empty()) appendFitted(lines, printableText("# no definition: " + refusal), commentIndent);
    if (entry.unchecked) lines.emplace_back("# values from a sentence with a wrong checksum: none right so far");
    for (const FieldLine& field : fieldLines(entry)) appendFitted(lines, printableText(fieldText(entry, field)), valueColumn);
  }
  if (table.otherSentences() > 0) {
    lines.emplace_back();
    appendFitted(lines,
                 "# other addresses: " + counted(table.otherSentences(), "sentence", "sentences") +
                     ", not shown: the table keeps the first " + std::to_string(FieldTable::mostAddresses),
                 commentIndent);
  }
  return lines;
}

}  // namespace kz417
