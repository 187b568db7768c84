#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sentence/payload.h"

namespace kz417 {

// The operator's answers for the sentence being stored. One for the whole
// run; each question overwrites only its own fields.
struct SentenceDefinition {
  std::int16_t slot = 0;                       // memory location, 1 to 10
  std::int16_t slotCharacter = 0;              // slot + 47: "0" to "9"
  std::int16_t slotTerm = 0;                   // (slot - 1) * 4 + 24
  std::string address;                         // upper case, 4 characters when it begins with "P", else 5
  std::string transducerType;                  // one character, XDR sentences only
  std::array<std::int16_t, 3> productBytes{};  // payload bytes 5 to 7, "PHLV" only
  std::int16_t commaCount = 0;                 // commas to count in to the wanted field
};

enum class SentenceKind {
  ProductSentence,      // "PHLV"
  ProprietarySentence,  // any other address beginning with "P"
  TransducerSentence,   // characters 3 to 5 are "XDR"
  StandardSentence,
};

// One row of the product-code screen and the bytes it stands for.
struct ProductCodeRow {
  std::string_view code;                     // the exact answer that selects the row
  std::string_view rowText;                  // as written on the screen
  std::array<std::int16_t, 3> productBytes;  // payload bytes 5, 6, 7
};

using ProductCodeTable = std::array<ProductCodeRow, 12>;

// The display's twelve instrument values of its own "PHLV" sentence. The
// blanks line the numbers and colons up on the screen.
inline constexpr ProductCodeTable productCodeTable{{
    {"1", "  1. MG-72 : Elapsed time hours", {49, 2, 114}},
    {"2", "  2. MG-72 : Elapsed time minutes and seconds", {45, 2, 114}},
    {"3", "  3. MG-72 : Engine hours and minutes", {27, 2, 114}},
    {"4", "  4. MG-72 : Engine RPM", {41, 4, 114}},
    {"5", "  5.  K-72 : Temperature Degrees Fahrenheit", {27, 4, 117}},
    {"6", "  6. LS-72 : Windlass Batery Voltage", {1, 4, 113}},
    {"7", "  7. LS-72 : Rode Out", {19, 4, 113}},
    {"8", "  8. DN-72 : Time 24 Hours", {35, 6, 115}},
    {"9", "  9. VE-72 : Pressure P.S.I", {27, 4, 116}},
    {"10", " 10. BQ-72 : Fuel Remaining", {9, 4, 118}},
    {"11", " 11. BQ-72 : Fuel Used", {5, 4, 118}},
    {"12", " 12. BQ-72 : Fuel Consumption", {1, 4, 118}},
}};

SentenceKind classifyAddress(std::string_view address);

// How many characters an address has: 4 when it begins with "P", else 5.
constexpr std::size_t addressLength(std::string_view address) { return address.starts_with('P') ? 4 : 5; }

// The memory location with the two values derived from it.
void setSlot(SentenceDefinition& definition, std::int16_t slot);

// A real to the nearest 16-bit integer, halves to even; nothing when the
// value lies outside the 16-bit range (or is not a number).
std::optional<std::int16_t> nearestInteger(double value);

// What each payload byte carries, by the address's kind: the layout once,
// for building a payload and for reading one back.
enum class PayloadPart {
  AddressCharacter,  // character INDEX (from 0) of the address
  ProductByte,       // product byte INDEX (from 0)
  CommaCount,        // the comma count itself
  CountDigit,        // the comma count + 48: the digit n for counts 1 to 9
  TransducerType,
};
struct PayloadByte {
  PayloadPart part;
  int index = 0;
};
using PayloadLayout = std::array<PayloadByte, payloadLength>;
PayloadLayout payloadLayout(SentenceKind kind);

// The seven payload values; reads only the fields the address's kind uses.
Payload buildPayload(const SentenceDefinition& definition);

// The definition in memory location SLOT that these payload bytes were
// built from, as far as they tell it: the address from its first bytes,
// the other fields from the first byte that carries each. Where the bytes
// do not agree among themselves, buildPayload of it gives other bytes.
SentenceDefinition readPayload(int slot, const FramePayload& payload);

// A payload's values as they reach the line: their low 8 bits.
FramePayload lineBytes(const Payload& payload);

}  // namespace kz417
