// The sentence definition's rules: the kind of an address, the conversion of
// a real to a 16-bit integer, and the seven payload values.
#include "sentence/sentence_definition.h"

#include <algorithm>
#include <cmath>

#include "sentence/payload.h"

namespace kz417 {

SentenceKind classifyAddress(std::string_view address) {
  if (address == "PHLV") return SentenceKind::ProductSentence;
  if (address.starts_with('P')) return SentenceKind::ProprietarySentence;
  if (address.substr(std::min<std::size_t>(2, address.size()), 3) == "XDR") return SentenceKind::TransducerSentence;
  return SentenceKind::StandardSentence;
}

void setSlot(SentenceDefinition& definition, std::int16_t slot) {
  definition.slot = slot;
  definition.slotCharacter = slotCharacterOf(slot);
  definition.slotTerm = slotTermOf(slot);
}

std::optional<std::int16_t> nearestInteger(double value) {
  // Range first: converting a real outside the target range is undefined.
  // -32768.5 goes to -32768 (even) and stays; 32767.5 goes to 32768 and does not.
  if (!(value >= -32768.5 && value < 32767.5)) return std::nullopt;
  const double below = std::floor(value);
  const double fraction = value - below;
  double nearest = below;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) nearest = below + 1.0;
  return static_cast<std::int16_t>(static_cast<int>(nearest));
}

namespace {

// Character n (from 1) of the address as a code 0 to 255; 0 past its end,
// which only an address no question accepted can reach.
std::int16_t addressCode(const SentenceDefinition& definition, std::size_t n) {
  if (n > definition.address.size()) return 0;
  return static_cast<unsigned char>(definition.address[n - 1]);
}

// n + 48 is the digit n for counts 1 to 9.
std::int16_t countDigit(std::int16_t count) { return static_cast<std::int16_t>(count + 48); }

}  // namespace

Payload buildPayload(const SentenceDefinition& d) {
  const std::int16_t c1 = addressCode(d, 1), c2 = addressCode(d, 2), c3 = addressCode(d, 3), c4 = addressCode(d, 4);
  switch (classifyAddress(d.address)) {
    case SentenceKind::ProductSentence:
      return {c1, c2, c3, c4, d.productBytes[0], d.productBytes[1], d.productBytes[2]};
    case SentenceKind::ProprietarySentence:
      return {c1, c2, c3, c4, d.commaCount, d.commaCount, countDigit(d.commaCount)};
    case SentenceKind::TransducerSentence: {
      const std::int16_t type =
          d.transducerType.empty() ? std::int16_t{0} : std::int16_t{static_cast<unsigned char>(d.transducerType[0])};
      return {c1, c2, c3, c4, addressCode(d, 5), type, countDigit(d.commaCount)};
    }
    case SentenceKind::StandardSentence: break;
  }
  return {c1, c2, c3, c4, addressCode(d, 5), d.commaCount, countDigit(d.commaCount)};
}

}  // namespace kz417
