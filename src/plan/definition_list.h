#pragma once

#include <cstddef>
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
  // A record's entry: the line has the outcome comment of a download right
  // after it, so the display took it then.
  bool recorded = false;
};

// Definitions read for a run, in their order; or why none can be used.
struct DefinitionList {
  std::vector<SentenceDefinition> definitions;
  std::string refusal;  // "plan.txt:4: memory location 11 is not 1 to 10"
  // The lines of a record left out as cut short, each said where it stands,
  // for standard error: "rec.txt:7: left out, a line cut short: 3 INB".
  std::vector<std::string> notes;
};

// A plan larger than this is no plan a technician wrote (ten lines and their
// comments are a few hundred bytes; a record of a fleet some ten thousand).
inline constexpr std::size_t largestPlanSize = std::size_t{1024} * 1024;

// Every line judged by the questions' rules. Two definitions for one memory
// location are refused, both named: the second would silently replace the
// first. Only a record's entry stands over what came before it for its
// location, in the place the display took it: a record is written in the
// order of the downloads, and the display holds the later one.
DefinitionList readDefinitions(const std::vector<DefinitionSource>& sources);

// A plan (or a record) file: one definition a line; blank lines and lines
// holding only a comment are passed over. Lines end in LF, CR LF or CR; a
// UTF-8 byte-order mark at the start and NUL bytes at the very end (a block
// never written) are passed over, and a file in UTF-16 is refused with the
// words to save it otherwise. A record's entry cut short in its comment (a
// definition, then the start of its comment as the last line, or a line
// behind cutShortMark) is left out, and so are the lines behind that mark:
// each is named in the notes.
DefinitionList readPlanText(std::string_view text, std::string_view fileName);

// Whether a file that starts so is in UTF-16 (Notepad's "Unicode"), which
// neither a plan nor a record can be, and what to do about it.
bool startsAsUtf16(std::string_view start);
inline constexpr std::string_view utf16Refusal =
    "the file is in UTF-16 (Notepad calls it \"Unicode\"): save it as UTF-8 or ANSI and give it again";

}  // namespace kz417
