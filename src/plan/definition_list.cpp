// Definitions given ahead of the run: a plan file, a record read back as
// one, or the --send definitions.
#include "plan/definition_list.h"

#include <array>
#include <cstdint>
#include <optional>

#include "download/download_record.h"
#include "sentence/definition_line.h"

namespace kz417 {

DefinitionList readDefinitions(const std::vector<DefinitionSource>& sources) {
  DefinitionList list;
  // Where each memory location was defined, from slot 1.
  std::array<const DefinitionSource*, 10> definedAt{};
  for (const DefinitionSource& source : sources) {
    Judged<SentenceDefinition> read = readDefinitionLine(source.text);
    if (!read.value) return {{}, source.where + ": " + read.refusal, {}};
    const std::int16_t slot = read.value->slot;
    const DefinitionSource*& earlier = definedAt.at(static_cast<std::size_t>(slot - 1));
    if (earlier) {
      if (!source.recorded) {
        return {{},
                source.where + ": memory location " + std::to_string(slot) + " is defined already at " +
                    earlier->where + "; the second definition would replace the first",
                {}};
      }
      std::erase_if(list.definitions, [slot](const SentenceDefinition& taken) { return taken.slot == slot; });
    }
    earlier = &source;
    list.definitions.push_back(std::move(*read.value));
  }
  return list;
}

bool startsAsUtf16(std::string_view start) {
  // Notepad's "Unicode" is UTF-16 with a byte-order mark; other editors
  // write UTF-16 without one, in which an ASCII character comes with a zero
  // byte.
  return start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF") ||
         (start.size() >= 2 && (start[0] == '\0') != (start[1] == '\0'));
}

DefinitionList readPlanText(std::string_view text, std::string_view fileName) {
  // Notepad's "UTF-8 with BOM" starts so.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (startsAsUtf16(text)) return {{}, std::string(fileName) + ": " + std::string(utf16Refusal), {}};
  // A laptop that lost power while a record was appended to can leave the
  // file's length written and its last block zeros: nothing was written
  // there. Anywhere else a NUL is refused with its line.
  text.remove_suffix(text.size() - (text.find_last_not_of('\0') + 1));

  std::vector<DefinitionSource> sources;
  std::vector<std::string> notes;
  int lineNumber = 0;
  bool lastIsDefinition = false;
  while (!text.empty()) {
    // A line ends in LF, CR LF, or a CR alone (as old Mac editors wrote).
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end != std::string_view::npos && text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    text.remove_prefix(next);
    ++lineNumber;
    const std::string where = std::string(fileName) + ":" + std::to_string(lineNumber);
    if (isBlankLine(line)) {
      std::string_view comment = line;
      while (!comment.empty() && (comment.back() == ' ' || comment.back() == '\t')) comment.remove_suffix(1);
      const bool marked = comment.ends_with(cutShortMark);
      if (marked) comment.remove_suffix(cutShortMark.size());
      // The start of an entry's comment: marked so by the entry after it, or
      // the file's last line, with nothing after it yet.
      const bool cutEntry = (marked || end == std::string_view::npos) && beginsAnOutcomeLine(comment);
      if (lastIsDefinition && isOutcomeLine(line)) {
        // A record's outcome comment right behind a definition makes it an entry.
        sources.back().recorded = true;
      } else if (lastIsDefinition && cutEntry) {
        // Whether the display took it is not in the record.
        notes.push_back(sources.back().where + ": left out, an entry cut short in its comment: " + sources.back().text);
        sources.pop_back();
      } else if (marked) {
        // A definition cut short stands behind the "# " the mark came with.
        const std::string_view shown = comment.starts_with("# ") && beginsADefinitionLine(comment.substr(2)) ? comment.substr(2) : comment;
        notes.push_back(where + ": left out, a line cut short: " + std::string(shown));
      }
      lastIsDefinition = false;
      continue;
    }
    sources.push_back({where, std::string(line)});
    lastIsDefinition = true;
  }
  DefinitionList list = readDefinitions(sources);
  list.notes = std::move(notes);
  return list;
}

}  // namespace kz417
