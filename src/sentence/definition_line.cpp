// A sentence definition written on one line, and read back by the rules of
// the questions that would have asked for it.
#include "sentence/definition_line.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "console/answer_input.h"
#include "console/cp437.h"

namespace kz417 {

namespace {

constexpr std::string_view allForms = "SLOT ADDRESS COMMAS, SLOT ADDRESS TRANSDUCER COMMAS or SLOT PHLV CODE";

// What separates two fields (a CR: a file with Windows line ends).
constexpr std::string_view fieldBreaks = " \t\r";

bool isBlank(char c) { return fieldBreaks.find(c) != std::string_view::npos; }

// The fields of a line, up to a comment. A quoted field runs to its closing
// quote, blanks included ("" inside it is a quote); what fieldAnswer makes
// of it is judged later. Blanks, quotes and "#" are ASCII, so the fields
// part alike in UTF-8 and in ANSI.
std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  for (;;) {
    while (at < line.size() && isBlank(line[at])) ++at;
    if (at == line.size() || line[at] == '#') return fields;
    const std::size_t start = at;
    if (line[at] == '"') {
      for (++at;;) {
        const std::size_t close = line.find('"', at);
        if (close == std::string_view::npos) {
          at = line.size();
          break;
        }
        at = close + 1;
        if (at == line.size() || line[at] != '"') break;
        ++at;
      }
    }
    while (at < line.size() && !isBlank(line[at])) ++at;
    fields.push_back(line.substr(start, at - start));
  }
}

// A field's answer as a question gets it from readAnswer. Quoted as at the
// question, but with "" for a quote inside: an address such as A" BC holds
// a quote and a blank, and a line has no other way to keep both in one field.
std::optional<std::string> fieldAnswer(std::string_view field) {
  if (field.empty() || field.front() != '"') return cutAnswer(field);
  std::string answer;
  for (std::size_t at = 1; at < field.size(); ++at) {
    if (field[at] != '"') {
      answer += field[at];
    } else if (at + 1 < field.size() && field[at + 1] == '"') {
      answer += '"';
      ++at;
    } else {
      // Behind the closing quote nothing may follow, as at the question.
      if (at + 1 != field.size()) return std::nullopt;
      return answer;
    }
  }
  return answer;  // no closing quote: the answer runs to the end, as at the question
}

std::string hexCode(char32_t character) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(character));
  return text;
}

// The field's characters as the keyboard types them: code page 437 codes.
// A line is UTF-8 when it reads as UTF-8, else ANSI (Windows-1252).
Judged<std::string> typedCodes(std::string_view field, bool utf8, std::string_view name) {
  std::u32string characters;
  if (utf8) {
    characters = decodeUtf8(field).value_or(std::u32string());
  } else {
    for (const char byte : field) {
      const auto character = windows1252Character(static_cast<std::uint8_t>(byte));
      if (!character) {
        char text[8];
        std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(static_cast<std::uint8_t>(byte)));
        return {std::nullopt, std::string(name) + " holds the byte " + text + ", which is no character in UTF-8 or ANSI"};
      }
      characters += *character;
    }
  }
  std::string codes;
  for (const char32_t character : characters) {
    // Control codes are keys, not characters, and so are the glyphs that
    // would read as one (as at the keyboard).
    if (character < 32 || character == 127)
      return {std::nullopt, std::string(name) + " holds the control character " + hexCode(character) + ", which no key types"};
    const std::optional<std::uint8_t> code = character < 127 ? static_cast<std::uint8_t>(character) : cp437Code(character);
    if (!code || *code < 32)
      return {std::nullopt, std::string(name) + " " + std::string(field) + " holds " + utf8Of(character) + " (" +
                                hexCode(character) + "), which code page 437, the display's characters, has no code for"};
    codes += static_cast<char>(*code);
  }
  return {std::move(codes), {}};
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

// Whether an answer needs quotes to stay one field of a line: a blank parts
// fields, a comma is a second item, a leading quote or comment's "#" would
// be read as such, and a leading "$" is taken for the one the screen shows.
bool needsQuotes(std::string_view answer) {
  return answer.empty() || answer.find_first_of(fieldBreaks) != std::string_view::npos ||
         answer.find(',') != std::string_view::npos || answer.front() == '"' || answer.front() == '#' ||
         answer.front() == '$';
}

// An answer as it is typed at its question (in character codes): quoted
// where it needs it, unless it holds a quote, which only an unquoted answer
// can (and an answer with a quote has no comma or blank at either end).
std::string typedText(const std::string& answer) {
  if (answer.find('"') != std::string::npos || !needsQuotes(answer)) return answer;
  return '"' + answer + '"';
}

// An answer as a field of a line: quoted where it needs it, a quote inside
// doubled; the codes from 127 as their glyphs in UTF-8.
std::string fieldText(const std::string& answer) {
  if (!needsQuotes(answer)) return cp437AsUtf8(answer);
  std::string field = "\"";
  for (const char c : answer) field += c == '"' ? std::string("\"\"") : std::string(1, c);
  return cp437AsUtf8(field + '"');
}

// The line with one field put in another's place, read as a definition:
// how a mistake such as "3,SDDBT,3" or "$SDDBT" would read mended, for the
// refusal to show; empty where the mended line is refused too.
std::string mendedLine(std::string_view line, std::string_view field, std::string_view replacement) {
  const std::size_t at = static_cast<std::size_t>(field.data() - line.data());
  const std::string mended = std::string(line.substr(0, at)) + std::string(replacement) +
                             std::string(line.substr(at + field.size()));
  const Judged<SentenceDefinition> read = readDefinitionLine(mended);
  return read.value ? definitionLine(*read.value) : std::string();
}

std::string asIn(const std::string& mended) { return mended.empty() ? "" : ", as in " + mended; }

struct LineReader {
  std::string_view line;
  std::vector<std::string_view> fields;
  bool utf8 = true;
  std::string_view form = allForms;

  // Field n (from 0) as the answer readAnswer would hand its question.
  Judged<std::string> answer(std::size_t n, std::string_view name) const {
    if (n >= fields.size()) return {std::nullopt, std::string(name) + " missing: " + std::string(form)};
    const std::string_view field = fields[n];
    Judged<std::string> codes = typedCodes(field, utf8, name);
    if (!codes.value) return codes;
    if (codes.value->size() > maximumAnswerLength)
      return {std::nullopt, std::string(name) + " is longer than the " + std::to_string(maximumAnswerLength) +
                                " characters an answer can hold"};
    std::optional<std::string> cut = fieldAnswer(*codes.value);
    // Commas where blanks should be ("3,SDDBT,3") are one field that no
    // question takes; said as what they are, with the line they meant.
    if (!cut && field.front() != '"' && field.find(',') != std::string_view::npos) {
      std::string blanks(field);
      for (char& c : blanks) c = c == ',' ? ' ' : c;
      return {std::nullopt, std::string(name) + " " + std::string(field) +
                                " holds a comma: the fields of a line are separated by blanks" +
                                asIn(mendedLine(line, field, blanks))};
    }
    if (!cut) return {std::nullopt, std::string(name) + " " + std::string(field) + " would be refused with \"Redo from start\""};
    // The plan's answer is shown typed at its question: one that cannot be
    // typed there would be refused at Enter.
    if (cutAnswer(typedText(*cut)) != *cut)
      return {std::nullopt, std::string(name) + " " + std::string(field) + " holds a quote where no typed answer can"};
    return {std::move(cut), {}};
  }
};

// A number of a line is a whole number in decimal digits (leading zeros
// taken): the questions' own reading rounds 2.5 to 2 and reads 3abc as 3,
// which no one writing a file means.
std::optional<std::string> notWholeNumber(const std::string& answer, std::string_view name) {
  if (!answer.empty() && answer.find_first_not_of("0123456789") == std::string::npos) return std::nullopt;
  return std::string(name) + " " + cp437AsUtf8(answer) + " is not a whole number: a plan takes whole numbers only";
}

template <typename Value>
Judged<SentenceDefinition> refusedBy(const Judged<Value>& judged) {
  return {std::nullopt, judged.refusal};
}

// A question's refusal quotes the answer in character codes: shown as text.
template <typename Value>
Judged<SentenceDefinition> refusedByQuestion(const Judged<Value>& judged) {
  return {std::nullopt, cp437AsUtf8(judged.refusal)};
}

}  // namespace

Judged<SentenceDefinition> readDefinitionLine(std::string_view line) {
  LineReader reader{line, splitFields(line), decodeUtf8(line).has_value()};
  if (reader.fields.empty()) return {std::nullopt, "no definition: " + std::string(allForms)};
  SentenceDefinition definition;

  const Judged<std::string> slotAnswer = reader.answer(0, "memory location");
  if (!slotAnswer.value) return refusedBy(slotAnswer);
  if (auto refusal = notWholeNumber(*slotAnswer.value, "memory location")) return {std::nullopt, std::move(*refusal)};
  const Judged<std::int16_t> slot = judgeSlot(*slotAnswer.value);
  if (!slot.value) return refusedByQuestion(slot);
  setSlot(definition, *slot.value);

  const Judged<std::string> addressAnswer = reader.answer(1, "address field");
  if (!addressAnswer.value) return refusedBy(addressAnswer);
  // The screen writes the "$" before the address itself. Not taken off: an
  // address of five characters may begin with it ("$PHLV" would turn into
  // the product sentence PHLV), and in quotes it is taken as it stands.
  const std::string_view addressField = reader.fields[1];
  if (addressField.front() == '$') {
    return {std::nullopt, "address field " + std::string(addressField) +
                              " begins with \"$\", which the screen writes before the address: write it without the \"$\"" +
                              asIn(mendedLine(line, addressField, addressField.substr(1)))};
  }
  Judged<std::string> address = judgeAddress(*addressAnswer.value);
  if (!address.value) return refusedByQuestion(address);
  definition.address = std::move(*address.value);
  const SentenceKind kind = classifyAddress(definition.address);
  reader.form = formOf(kind);

  std::size_t next = 2;
  if (kind == SentenceKind::TransducerSentence) {
    const Judged<std::string> typeAnswer = reader.answer(next++, "transducer type");
    if (!typeAnswer.value) return refusedBy(typeAnswer);
    Judged<std::string> type = judgeTransducerType(*typeAnswer.value);
    if (!type.value) return refusedByQuestion(type);
    definition.transducerType = std::move(*type.value);
  }
  if (kind == SentenceKind::ProductSentence) {
    const Judged<std::string> codeAnswer = reader.answer(next++, "product code");
    if (!codeAnswer.value) return refusedBy(codeAnswer);
    if (auto refusal = notWholeNumber(*codeAnswer.value, "product code")) return {std::nullopt, std::move(*refusal)};
    // The question takes a code's own digits only; a plan's 06 is 6 as well.
    const std::size_t firstDigit = std::min(codeAnswer.value->find_first_not_of('0'), codeAnswer.value->size() - 1);
    const Judged<int> code = judgeProductCode(codeAnswer.value->substr(firstDigit));
    if (!code.value) return refusedByQuestion(judgeProductCode(*codeAnswer.value));
    definition.productBytes = productCodeTable[static_cast<std::size_t>(*code.value - 1)].productBytes;
  } else {
    const Judged<std::string> countAnswer = reader.answer(next++, "comma count");
    if (!countAnswer.value) return refusedBy(countAnswer);
    if (auto refusal = notWholeNumber(*countAnswer.value, "comma count")) return {std::nullopt, std::move(*refusal)};
    const Judged<std::int16_t> count = judgeCommaCount(*countAnswer.value);
    if (!count.value) return refusedByQuestion(count);
    definition.commaCount = *count.value;
  }

  if (next < reader.fields.size())
    return {std::nullopt, "more fields than " + std::string(reader.form) + ": " + std::string(reader.fields[next])};
  return {std::move(definition), {}};
}

SentenceAnswers answersOf(const SentenceDefinition& definition) {
  SentenceAnswers answers;
  answers.slot = std::to_string(definition.slot);
  answers.address = typedText(definition.address);
  switch (classifyAddress(definition.address)) {
    case SentenceKind::ProductSentence:
      if (const auto code = productCodeOf(definition.productBytes)) answers.productCode = std::to_string(*code);
      return answers;
    case SentenceKind::TransducerSentence:
      answers.transducerType = typedText(definition.transducerType);
      break;
    case SentenceKind::ProprietarySentence:
    case SentenceKind::StandardSentence: break;
  }
  answers.commaCount = std::to_string(definition.commaCount);
  return answers;
}

std::string definitionLine(const SentenceDefinition& definition) {
  std::string line = std::to_string(definition.slot) + ' ' + fieldText(definition.address);
  switch (classifyAddress(definition.address)) {
    case SentenceKind::ProductSentence:
      if (const auto code = productCodeOf(definition.productBytes)) line += ' ' + std::to_string(*code);
      return line;
    case SentenceKind::TransducerSentence:
      line += ' ' + fieldText(definition.transducerType);
      break;
    case SentenceKind::ProprietarySentence:
    case SentenceKind::StandardSentence: break;
  }
  return line + ' ' + std::to_string(definition.commaCount);
}

bool isBlankLine(std::string_view line) { return splitFields(line).empty(); }

bool beginsADefinitionLine(std::string_view text) {
  if (isBlankLine(text) || readDefinitionLine(text).value) return false;
  // definitionLine parts its fields with one blank; every field but the last
  // is whole, the last may be cut anywhere (empty: cut behind a blank).
  std::vector<std::string_view> fields;
  for (std::size_t at = 0;;) {
    const std::size_t blank = text.find(' ', at);
    fields.push_back(text.substr(at, blank == std::string_view::npos ? std::string_view::npos : blank - at));
    if (blank == std::string_view::npos) break;
    at = blank + 1;
  }
  // A whole number as to_string writes it, from LOW to HIGH; or its start.
  const auto number = [](std::string_view digits, int low, int high, bool whole) {
    for (int n = low; n <= high; ++n) {
      const std::string written = std::to_string(n);
      if (whole ? written == digits : written.starts_with(digits)) return true;
    }
    return false;
  };
  SentenceKind kind = SentenceKind::StandardSentence;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string_view field = fields[i];
    const bool whole = i + 1 < fields.size();
    // A quoted field may hold blanks: cut in it or not, the line is taken as cut.
    if (i > 0 && field.starts_with('"')) return true;
    if (i == 0) {
      if (!number(field, 1, 10, whole)) return false;
    } else if (i == 1) {
      if (whole ? !judgeAddress(field).value : field.size() > addressLength(upperCase(field))) return false;
      if (whole) kind = classifyAddress(upperCase(field));
    } else if (i == 2 && kind == SentenceKind::TransducerSentence) {
      if (whole ? field.size() != 1 : field.size() > 1) return false;
    } else if (i == (kind == SentenceKind::TransducerSentence ? 3 : 2)) {
      if (whole) return false;  // nothing follows the last number
      if (kind == SentenceKind::ProductSentence ? !number(field, 1, static_cast<int>(productCodeTable.size()), false)
                                                 : !number(field, 1, largestCommaCount, false))
        return false;
    } else {
      return false;
    }
  }
  return true;
}

std::optional<int> productCodeOf(const std::array<std::int16_t, 3>& productBytes) {
  for (std::size_t row = 0; row < productCodeTable.size(); ++row)
    if (productCodeTable[row].productBytes == productBytes) return static_cast<int>(row) + 1;
  return std::nullopt;
}

}  // namespace kz417
