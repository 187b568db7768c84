// The sentence definition's rules: the kind of an address, the conversion of
// a real to a 16-bit integer, and the seven payload values.
#include "sentence/sentence_definition.h"

#include <algorithm>
#include <cmath>

#include "sentence/payload.h"

namespace kz417 {

// The tests run from special to general: PHLV also begins with P, so it has to be caught before
// the proprietary test. The comparison is case-sensitive and relies on judgeAddress having
// upper-cased the answer. An empty address counts as standard.
SentenceKind classifyAddress(std::string_view address) {
  if (address == "PHLV") return SentenceKind::ProductSentence;
  if (address.starts_with('P')) return SentenceKind::ProprietarySentence;
  // substr throws when its start lies past the end, so the start is capped at the size; a
  // one-character address then gives an empty part. IIXDR gives XDR from index 2.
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
  // floor rounds towards minus infinity, so the fraction is never negative: -2.5 gives below -3
  // and fraction 0.5.
  const double below = std::floor(value);
  const double fraction = value - below;
  double nearest = below;
  // On an exact half an odd lower neighbour moves up and an even one stays: 2.5 gives 2, 3.5 gives
  // 4. fmod(-3, 2) is -1, hence the test against 0 and not 1.
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) nearest = below + 1.0;
  return static_cast<std::int16_t>(static_cast<int>(nearest));
}

// An entry's place in the list is its place in the payload. buildPayload and readPayload both walk
// this list, so a change here alters both directions together.
PayloadLayout payloadLayout(SentenceKind kind) {
  using enum PayloadPart;
  switch (kind) {
    case SentenceKind::ProductSentence:
      return {{{AddressCharacter, 0}, {AddressCharacter, 1}, {AddressCharacter, 2}, {AddressCharacter, 3},
               {ProductByte, 0}, {ProductByte, 1}, {ProductByte, 2}}};
    case SentenceKind::ProprietarySentence:
      // The comma count goes out three times: as itself twice and as its digit.
      return {{{AddressCharacter, 0}, {AddressCharacter, 1}, {AddressCharacter, 2}, {AddressCharacter, 3},
               {CommaCount}, {CommaCount}, {CountDigit}}};
    case SentenceKind::TransducerSentence:
      return {{{AddressCharacter, 0}, {AddressCharacter, 1}, {AddressCharacter, 2}, {AddressCharacter, 3},
               {AddressCharacter, 4}, {TransducerType}, {CountDigit}}};
    case SentenceKind::StandardSentence: break;
  }
  return {{{AddressCharacter, 0}, {AddressCharacter, 1}, {AddressCharacter, 2}, {AddressCharacter, 3},
           {AddressCharacter, 4}, {CommaCount}, {CountDigit}}};
}

namespace {

// n + 48 is the digit n for counts 1 to 9.
constexpr int countDigitOffset = 48;

}  // namespace

// For "5 IIXDR C 2" the values are 73, 73, 88, 68, 82, 67, 50; for "4 PXYZ 3" they are 80, 88, 89,
// 90, 3, 3, 51. The slot is not among them.
Payload buildPayload(const SentenceDefinition& d) {
  Payload payload{};
  const PayloadLayout layout = payloadLayout(classifyAddress(d.address));
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const auto index = static_cast<std::size_t>(layout[i].index);
    std::int16_t& value = payload[i];
    switch (layout[i].part) {
      case PayloadPart::AddressCharacter:
        // 0 past the address's end, which only an address no question
        // accepted can reach.
        value = index < d.address.size() ? std::int16_t{static_cast<unsigned char>(d.address[index])} : std::int16_t{0};
        break;
      case PayloadPart::ProductByte: value = d.productBytes[index]; break;
      case PayloadPart::CommaCount: value = d.commaCount; break;
      // The largest accepted count, 207, gives 255 here, which still fits the 8 bits lineBytes
      // keeps.
      case PayloadPart::CountDigit: value = static_cast<std::int16_t>(d.commaCount + countDigitOffset); break;
      case PayloadPart::TransducerType:
        value = d.transducerType.empty() ? std::int16_t{0} : std::int16_t{static_cast<unsigned char>(d.transducerType[0])};
        break;
    }
  }
  return payload;
}

// The address has to be restored first, because its kind decides what the remaining bytes mean.
// The slot is taken as given, without a range check.
SentenceDefinition readPayload(int slot, const FramePayload& payload) {
  SentenceDefinition d;
  setSlot(d, static_cast<std::int16_t>(slot));
  const std::string start(payload.begin(), payload.begin() + 1);
  d.address.assign(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(addressLength(start)));
  const PayloadLayout layout = payloadLayout(classifyAddress(d.address));
  bool countRead = false;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const std::uint8_t byte = payload[i];
    switch (layout[i].part) {
      case PayloadPart::AddressCharacter: break;
      case PayloadPart::ProductByte: d.productBytes[static_cast<std::size_t>(layout[i].index)] = byte; break;
      case PayloadPart::TransducerType: d.transducerType.assign(1, static_cast<char>(byte)); break;
      case PayloadPart::CommaCount:
      case PayloadPart::CountDigit:
        // The first count byte wins and later ones are skipped. For a proprietary payload ending
        // in 3, 4, 51 the count is 3; describeDefinition notices the odd 4 by building the payload
        // again and comparing.
        if (countRead) break;
        countRead = true;
        // The cast back to 8 bits wraps a byte below 48: 10 becomes 218, and 218 + 48 = 266 goes
        // out as 10 again.
        d.commaCount = layout[i].part == PayloadPart::CommaCount
                           ? std::int16_t{byte}
                           : std::int16_t{static_cast<std::uint8_t>(byte - countDigitOffset)};
        break;
    }
  }
  return d;
}

// The conversion to an unsigned byte is modulo 256, so 300 becomes 44.
FramePayload lineBytes(const Payload& payload) {
  FramePayload bytes{};
  for (std::size_t i = 0; i < payload.size(); ++i) bytes[i] = static_cast<std::uint8_t>(payload[i]);
  return bytes;
}

}  // namespace kz417
