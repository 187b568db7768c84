#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sentence/sentence_answers.h"
#include "sentence/sentence_definition.h"

namespace kz417 {

// One definition on one line: the answers the dialogue asks for, in its
// order, separated by blanks.
//   SLOT ADDRESS COMMAS              3 INBOD 1, 4 PXYZ 3
//   SLOT ADDRESS TRANSDUCER COMMAS   5 IIXDR C 2
//   SLOT PHLV CODE                   6 PHLV 6
// Each field is one answer as it would be typed: quotes keep blanks and
// commas in it, as at the questions ("" inside them is one quote), and a
// "#" at the start of a field begins a comment that runs to the end of the
// line. A line is UTF-8, or else ANSI (Windows-1252); its characters are
// taken as the keyboard types them, by their code page 437 codes.

// The answers to the sentence questions, each as typed (in character
// codes); empty where the definition's kind asks no such question.
struct SentenceAnswers {
  std::string slot;
  std::string address;
  std::string transducerType;
  std::string productCode;
  std::string commaCount;
};

// The line judged field by field by the questions' own rules; the refusal
// names the first field that a question would not accept, and why.
Judged<SentenceDefinition> readDefinitionLine(std::string_view line);

// The answers that store this definition, written so that a line, a
// question and the line editor all read them back the same.
SentenceAnswers answersOf(const SentenceDefinition& definition);

// The definition as one line in UTF-8, e.g. "5 IIXDR C 2", that
// readDefinitionLine reads back as the same definition.
std::string definitionLine(const SentenceDefinition& definition);

// Whether the line holds nothing but blanks and a comment.
bool isBlankLine(std::string_view line);

// Whether TEXT is how a line that definitionLine writes begins, short of its
// end ("3 INB" of "3 INBOD 1"), as an entry cut mid-line leaves it; false
// for a whole definition and for a line that no definition begins with,
// such as "11 GPRMC 7".
bool beginsADefinitionLine(std::string_view text);

// The product code (1 to 12) whose row holds these bytes.
std::optional<int> productCodeOf(const std::array<std::int16_t, 3>& productBytes);

}  // namespace kz417
