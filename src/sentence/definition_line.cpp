// A sentence definition written on one line, and read back by the rules of
// the questions that would have asked for it.
#include "sentence/definition_line.h"

#include <vector>

#include "console/answer_input.h"

namespace kz417 {

namespace {

constexpr std::string_view allForms = "SLOT ADDRESS COMMAS, SLOT ADDRESS TRANSDUCER COMMAS or SLOT PHLV CODE";

// What separates two fields (a CR: a file with Windows line ends).
constexpr std::string_view fieldBreaks = " \t\r";

bool isBlank(char c) { return fieldBreaks.find(c) != std::string_view::npos; }

// The fields of a line, up to a comment. A quoted field runs to its closing
// quote, blanks included; what cutAnswer makes of it is judged later.
std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  for (;;) {
    while (at < line.size() && isBlank(line[at])) ++at;
    if (at == line.size() || line[at] == '#') return fields;
    const std::size_t start = at;
    if (line[at] == '"') {
      const std::size_t close = line.find('"', at + 1);
      at = close == std::string_view::npos ? line.size() : close + 1;
    }
    while (at < line.size() && !isBlank(line[at])) ++at;
    fields.push_back(line.substr(start, at - start));
  }
}

std::string_view formOf(SentenceKind kind) {
  switch (kind) {
    case SentenceKind::ProductSentence: return "SLOT PHLV CODE";
    case SentenceKind::TransducerSentence: return "SLOT ADDRESS TRANSDUCER COMMAS";
    case SentenceKind::ProprietarySentence:
    case SentenceKind::StandardSentence: break;
  }
  return "SLOT ADDRESS COMMAS";
}

// A field as a typed answer would be, so that cutAnswer gives it back
// unchanged: quoted where it holds a blank or a comma, or begins with a
// quote or a comment's "#".
std::string fieldText(const std::string& answer) {
  const bool quoted = answer.empty() || answer.find_first_of(fieldBreaks) != std::string::npos ||
                      answer.find(',') != std::string::npos ||
                      answer.front() == '"' || answer.front() == '#';
  return quoted ? '"' + answer + '"' : answer;
}

struct LineReader {
  std::vector<std::string_view> fields;
  std::string_view form = allForms;

  // Field n (from 0) as the answer readAnswer would hand its question.
  Judged<std::string> answer(std::size_t n, std::string_view name) const {
    if (n >= fields.size()) return {std::nullopt, std::string(name) + " missing: " + std::string(form)};
    const std::string_view field = fields[n];
    if (field.size() > maximumAnswerLength)
      return {std::nullopt, std::string(name) + " is longer than the " + std::to_string(maximumAnswerLength) +
                                " characters an answer can hold"};
    std::optional<std::string> cut = cutAnswer(field);
    if (!cut) return {std::nullopt, std::string(name) + " " + std::string(field) + " would be refused with \"Redo from start\""};
    return {std::move(cut), {}};
  }
};

template <typename Value>
Judged<SentenceDefinition> refusedBy(const Judged<Value>& judged) {
  return {std::nullopt, judged.refusal};
}

}  // namespace

Judged<SentenceDefinition> readDefinitionLine(std::string_view line) {
  LineReader reader{splitFields(line)};
  if (reader.fields.empty()) return {std::nullopt, "no definition: " + std::string(allForms)};
  SentenceDefinition definition;

  const Judged<std::string> slotAnswer = reader.answer(0, "memory location");
  if (!slotAnswer.value) return refusedBy(slotAnswer);
  const Judged<std::int16_t> slot = judgeSlot(*slotAnswer.value);
  if (!slot.value) return refusedBy(slot);
  setSlot(definition, *slot.value);

  const Judged<std::string> addressAnswer = reader.answer(1, "address field");
  if (!addressAnswer.value) return refusedBy(addressAnswer);
  Judged<std::string> address = judgeAddress(*addressAnswer.value);
  if (!address.value) return refusedBy(address);
  definition.address = std::move(*address.value);
  const SentenceKind kind = classifyAddress(definition.address);
  reader.form = formOf(kind);

  std::size_t next = 2;
  if (kind == SentenceKind::TransducerSentence) {
    const Judged<std::string> typeAnswer = reader.answer(next++, "transducer type");
    if (!typeAnswer.value) return refusedBy(typeAnswer);
    Judged<std::string> type = judgeTransducerType(*typeAnswer.value);
    if (!type.value) return refusedBy(type);
    definition.transducerType = std::move(*type.value);
  }
  if (kind == SentenceKind::ProductSentence) {
    const Judged<std::string> codeAnswer = reader.answer(next++, "product code");
    if (!codeAnswer.value) return refusedBy(codeAnswer);
    const Judged<int> code = judgeProductCode(*codeAnswer.value);
    if (!code.value) return refusedBy(code);
    definition.productBytes = productCodeTable[static_cast<std::size_t>(*code.value - 1)].productBytes;
  } else {
    const Judged<std::string> countAnswer = reader.answer(next++, "comma count");
    if (!countAnswer.value) return refusedBy(countAnswer);
    const Judged<std::int16_t> count = judgeCommaCount(*countAnswer.value);
    if (!count.value) return refusedBy(count);
    definition.commaCount = *count.value;
  }

  if (next < reader.fields.size())
    return {std::nullopt, "more fields than " + std::string(reader.form) + ": " + std::string(reader.fields[next])};
  return {std::move(definition), {}};
}

SentenceAnswers answersOf(const SentenceDefinition& definition) {
  SentenceAnswers answers;
  answers.slot = std::to_string(definition.slot);
  answers.address = fieldText(definition.address);
  switch (classifyAddress(definition.address)) {
    case SentenceKind::ProductSentence:
      if (const auto code = productCodeOf(definition.productBytes)) answers.productCode = std::to_string(*code);
      return answers;
    case SentenceKind::TransducerSentence:
      answers.transducerType = fieldText(definition.transducerType);
      break;
    case SentenceKind::ProprietarySentence:
    case SentenceKind::StandardSentence: break;
  }
  answers.commaCount = std::to_string(definition.commaCount);
  return answers;
}

std::string definitionLine(const SentenceDefinition& definition) {
  const SentenceAnswers answers = answersOf(definition);
  std::string line;
  for (const std::string* field :
       {&answers.slot, &answers.address, &answers.transducerType, &answers.productCode, &answers.commaCount}) {
    if (field->empty()) continue;
    if (!line.empty()) line += ' ';
    line += *field;
  }
  return line;
}

bool isBlankLine(std::string_view line) { return splitFields(line).empty(); }

std::optional<int> productCodeOf(const std::array<std::int16_t, 3>& productBytes) {
  for (std::size_t row = 0; row < productCodeTable.size(); ++row)
    if (productCodeTable[row].productBytes == productBytes) return static_cast<int>(row) + 1;
  return std::nullopt;
}

}  // namespace kz417
