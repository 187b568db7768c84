// The rules by which the sentence questions accept an answer, kept apart
// from the asking so that a definition line is judged by the same ones.
#include "sentence/sentence_answers.h"

#include "console/answer_input.h"
#include "console/answer_value.h"
#include "sentence/sentence_definition.h"

namespace kz417 {

namespace {

template <typename Value>
Judged<Value> refused(std::string reason) {
  return Judged<Value>{std::nullopt, std::move(reason)};
}

template <typename Value>
Judged<Value> accepted(Value value) {
  return Judged<Value>{std::move(value), {}};
}

}  // namespace

Judged<std::int16_t> judgeSlot(std::string_view answer) {
  // Taken as typed, no upper-casing; the range is tested on the converted
  // value, so 0.6 is slot 1 and 0.5 is not.
  const std::optional<std::int16_t> slot = nearestInteger(answerValue(answer));
  if (!slot || *slot < 1 || *slot > 10) return refused<std::int16_t>("memory location " + std::string(answer) + " is not 1 to 10");
  return accepted(*slot);
}

Judged<std::string> judgeAddress(std::string_view answer) {
  std::string address = upperCase(answer);
  // An exact length, whatever the screen's note says: proprietary addresses
  // have 4 characters, all others 5.
  const bool proprietary = address.starts_with('P');
  const std::size_t required = addressLength(address);
  if (address.size() != required) {
    return refused<std::string>("address field " + std::string(answer) + " is not " + std::to_string(required) +
                                " characters long" +
                                (proprietary ? " (one beginning with P has 4)" : " (4 only when it begins with P)"));
  }
  return accepted(std::move(address));
}

Judged<std::string> judgeTransducerType(std::string_view answer) {
  std::string type = upperCase(answer);
  if (type.size() != 1) return refused<std::string>("transducer type " + std::string(answer) + " is not one character");
  return accepted(std::move(type));
}

Judged<int> judgeProductCode(std::string_view answer) {
  const std::string text = upperCase(answer);
  // The value first, then the exact text: 01, 2.0 and +3 are in range but
  // name no row.
  const double value = answerValue(text);
  if (value >= 1 && value <= 12) {
    for (std::size_t row = 0; row < productCodeTable.size(); ++row)
      if (text == productCodeTable[row].code) return accepted(static_cast<int>(row) + 1);
  }
  return refused<int>("product code " + std::string(answer) + " is not one of 1 to 12");
}

Judged<std::int16_t> judgeCommaCount(std::string_view answer) {
  // The value is tested before it is converted, so 0.9 is refused.
  const double value = answerValue(upperCase(answer));
  if (!(value >= 1)) return refused<std::int16_t>("comma count " + std::string(answer) + " is not 1 or more");
  // A larger count would reach the display wrapped, another field than the
  // one asked for.
  const std::optional<std::int16_t> count = nearestInteger(value);
  if (!count || *count > largestCommaCount) {
    return refused<std::int16_t>("comma count " + std::string(answer) + " is more than " +
                                 std::to_string(largestCommaCount) + ", the most the display can receive");
  }
  return accepted(*count);
}

}  // namespace kz417
