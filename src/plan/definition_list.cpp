// Definitions given ahead of the run: a plan file, a record read back as
// one, or the --send definitions.
#include "plan/definition_list.h"

#include <array>
#include <optional>

#include "sentence/definition_line.h"

namespace kz417 {

DefinitionList readDefinitions(const std::vector<DefinitionSource>& sources) {
  DefinitionList list;
  // Where each memory location was defined, from slot 1.
  std::array<const DefinitionSource*, 10> definedAt{};
  for (const DefinitionSource& source : sources) {
    Judged<SentenceDefinition> read = readDefinitionLine(source.text);
    if (!read.value) return {{}, source.where + ": " + read.refusal};
    const DefinitionSource*& earlier = definedAt.at(static_cast<std::size_t>(read.value->slot - 1));
    if (earlier) {
      return {{},
              source.where + ": memory location " + std::to_string(read.value->slot) + " is defined already at " +
                  earlier->where + "; the second definition would replace the first"};
    }
    earlier = &source;
    list.definitions.push_back(std::move(*read.value));
  }
  return list;
}

DefinitionList readPlanText(std::string_view text, std::string_view fileName) {
  std::vector<DefinitionSource> sources;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (isBlankLine(line)) continue;
    sources.push_back({std::string(fileName) + ":" + std::to_string(lineNumber), std::string(line)});
  }
  return readDefinitions(sources);
}

}  // namespace kz417
