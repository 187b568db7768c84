#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kz417 {

// How each sentence question judges one answer, as readAnswer delivers it:
// the value it stores, or why it cannot use the answer. The questions ask
// again without a word; a definition line read from outside tells why.
template <typename Value>
struct Judged {
  std::optional<Value> value;
  std::string refusal;  // when there is no value, e.g. "memory location 11 is not 1 to 10"
};

// n and n + 48 go to the display in 8 bits each: 207 + 48 is the last pair
// that arrives whole. No NMEA 0183 sentence (82 characters at most) holds
// that many commas.
inline constexpr std::int16_t largestCommaCount = 255 - 48;

// The slot question: the value taken to the nearest integer, 1 to 10.
Judged<std::int16_t> judgeSlot(std::string_view answer);
// The address question: upper-cased, addressLength characters.
Judged<std::string> judgeAddress(std::string_view answer);
// The transducer type question: upper-cased, exactly one character.
Judged<std::string> judgeTransducerType(std::string_view answer);
// The product-code question: the value 1 to 12 and the text exactly one
// of "1" to "12"; the code's number.
Judged<int> judgeProductCode(std::string_view answer);
// The comma-count question: the value 1 or more before it is converted,
// then to the nearest integer, at most largestCommaCount.
Judged<std::int16_t> judgeCommaCount(std::string_view answer);

}  // namespace kz417
