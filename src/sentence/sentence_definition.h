#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sentence/payload.h"

namespace kz417 {

struct OperatorConsole;

// The operator's answers for the sentence being stored. One for the whole
// run; each question overwrites only its own fields.
struct SentenceDefinition {
  std::int16_t slot = 0;           // memory location, 1 to 10
  std::int16_t slotCharacter = 0;  // slot + 47: "0" to "9"
  std::int16_t slotTerm = 0;       // (slot - 1) * 4 + 24
  std::string address;             // upper case, 4 characters when it begins with "P", else 5
  std::string transducerType;      // one character, XDR sentences only
  std::array<std::int16_t, 3> productBytes{};  // payload bytes 5 to 7, "PHLV" only
  std::int16_t commaCount = 0;     // commas to count in to the wanted field
};

enum class SentenceKind {
  ProductSentence,      // "PHLV"
  ProprietarySentence,  // any other address beginning with "P"
  TransducerSentence,   // characters 3 to 5 are "XDR"
  StandardSentence,
};

SentenceKind classifyAddress(std::string_view address);

// A real to the nearest 16-bit integer, halves to even; nothing when the
// value lies outside the 16-bit range (or is not a number).
std::optional<std::int16_t> nearestInteger(double value);

Payload buildPayload(const SentenceDefinition& definition);

void askSentenceDefinition(OperatorConsole& console, SentenceDefinition& definition);
void askSlot(OperatorConsole& console, SentenceDefinition& definition);
void askAddress(OperatorConsole& console, SentenceDefinition& definition);
void askTransducerType(OperatorConsole& console, SentenceDefinition& definition);
void askProductCode(OperatorConsole& console, SentenceDefinition& definition);
void askCommaCount(OperatorConsole& console, SentenceDefinition& definition);

}  // namespace kz417
