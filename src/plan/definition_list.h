#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sentence/sentence_definition.h"

namespace kz417 {

// One definition line and where it came from, for the messages:
// "plan.txt:4" or "--send '3 INBOD 1'".
struct DefinitionSource {
  std::string where;
  std::string text;
};

// Definitions read for a run, in their order; or why none can be used.
struct DefinitionList {
  std::vector<SentenceDefinition> definitions;
  std::string refusal;  // "plan.txt:4: memory location 11 is not 1 to 10"
};

// Every line judged by the questions' rules. Two definitions for one memory
// location are refused: the second would silently replace the first.
DefinitionList readDefinitions(const std::vector<DefinitionSource>& sources);

// A plan (or a record) file: one definition a line; blank lines and lines
// holding only a comment are passed over.
DefinitionList readPlanText(std::string_view text, std::string_view fileName);

}  // namespace kz417
