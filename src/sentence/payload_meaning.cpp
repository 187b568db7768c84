// A payload read back and told as the operator would have answered it.
#include "sentence/payload_meaning.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "sentence/definition_line.h"
#include "sentence/sentence_definition.h"

namespace kz417 {
namespace {

// A character as the operator typed it: the keyboard's code page 437 code,
// its glyph in UTF-8 as a record writes it. A code that shows nothing
// readable (a control code, 255's no-break blank) is shown by its code.
std::string character(std::uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return std::string(1, static_cast<char>(byte));
  if (byte >= 0x7F && byte != 0xFF) return utf8Of(cp437Glyph(byte));
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  return text;
}

// "bytes 5 to 7 (27, 4, 99)", "bytes 6 and 7 (1, 50)": the payload bytes
// that carry one field, by their numbers from 1.
std::string bytesCarrying(const FramePayload& payload, const PayloadLayout& layout, bool (*carries)(PayloadPart)) {
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < layout.size(); ++i)
    if (carries(layout[i].part)) places.push_back(i);
  if (places.empty()) return {};
  std::string text = "bytes " + std::to_string(places.front() + 1) + (places.size() == 2 ? " and " : " to ") +
                     std::to_string(places.back() + 1) + " (";
  for (std::size_t place : places) text += (place == places.front() ? "" : ", ") + std::to_string(payload[place]);
  return text + ")";
}

bool isCount(PayloadPart part) { return part == PayloadPart::CommaCount || part == PayloadPart::CountDigit; }
bool isProductByte(PayloadPart part) { return part == PayloadPart::ProductByte; }

}  // namespace

std::string describeDefinition(int slot, const FramePayload& payload) {
  const SentenceDefinition definition = readPayload(slot, payload);
  const PayloadLayout layout = payloadLayout(classifyAddress(definition.address));
  const bool agrees = lineBytes(buildPayload(definition)) == payload;
  std::string text = "memory location " + std::to_string(slot) + ", address field $";
  for (const char c : definition.address) text += character(static_cast<std::uint8_t>(c));
  switch (classifyAddress(definition.address)) {
    case SentenceKind::ProductSentence: {
      text += " (product sentence), ";
      const std::optional<int> code = productCodeOf(definition.productBytes);
      if (!code) return text + bytesCarrying(payload, layout, isProductByte) + " match no product code";
      const ProductCodeRow& row = productCodeTable[static_cast<std::size_t>(*code - 1)];
      std::string_view value = row.rowText.substr(row.rowText.find('.') + 1);
      value.remove_prefix(value.find_first_not_of(' '));
      return text + "product code " + std::string(row.code) + " (" + std::string(value) + ")";
    }
    case SentenceKind::ProprietarySentence: text += " (proprietary sentence)"; break;
    case SentenceKind::TransducerSentence:
      text += " (XDR sentence), transducer type " + character(static_cast<std::uint8_t>(definition.transducerType[0]));
      break;
    case SentenceKind::StandardSentence: text += " (standard sentence)"; break;
  }
  text += ", comma count " + std::to_string(definition.commaCount);
  if (!agrees) text += "; " + bytesCarrying(payload, layout, isCount) + " do not agree on it";
  return text;
}

}  // namespace kz417
