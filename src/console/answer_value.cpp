#include "console/answer_value.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace kz417 {

namespace {

// Only this many significant digits count as digits; later ones before the
// point only raise the magnitude, later ones behind it are dropped.
constexpr std::size_t significantDigits = 19;

// Far beyond the range of a double either way, yet small enough that adding
// the shift of 255 digits can never overflow an int.
constexpr int exponentLimit = 100000;

// Reads the text from the front; blanks inside a decimal number are passed
// over, as typed numbers may hold them.
class NumberReader {
 public:
  explicit NumberReader(std::string_view text) : text_(text) {}

  // The next character, or 0 past the end.
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  void take() { ++at_; }
  void skipBlanksInsideNumber() {
    while (at_ < text_.size() && isBlankInsideNumber(text_[at_])) ++at_;
  }
  void skipLeadingBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n')) ++at_;
  }

 private:
  static bool isBlankInsideNumber(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  std::string_view text_;
  std::size_t at_ = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// 0 to 15 for a hexadecimal digit in either case, else -1.
int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// &H hexadecimal, &O or a lone & octal: up to FFFF a signed 16-bit number,
// beyond it a signed 32-bit one. Digits beyond 32 bits keep only the low 32
// bits, as a 32-bit register shifted digit by digit would.
double radixValue(NumberReader& reader) {
  int base = 8;
  if (reader.peek() == 'H' || reader.peek() == 'h') {
    base = 16;
    reader.take();
  } else if (reader.peek() == 'O' || reader.peek() == 'o') {
    reader.take();
  }
  std::uint32_t low32 = 0;
  bool beyond16Bits = false;
  for (;;) {
    const int digit = hexDigitValue(reader.peek());
    if (digit < 0 || digit >= base) break;
    reader.take();
    const std::uint64_t wide = std::uint64_t{low32} * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    if (wide > 0xFFFF || beyond16Bits) beyond16Bits = true;
    low32 = static_cast<std::uint32_t>(wide & 0xFFFFFFFFU);
  }
  if (!beyond16Bits) return low32 >= 0x8000 ? static_cast<double>(low32) - 65536.0 : static_cast<double>(low32);
  return low32 >= 0x80000000U ? static_cast<double>(low32) - 4294967296.0 : static_cast<double>(low32);
}

// The decimal form: sign, digits with at most one point, E or D exponent.
double decimalValue(NumberReader& reader) {
  bool negative = false;
  if (reader.peek() == '+' || reader.peek() == '-') {
    negative = reader.peek() == '-';
    reader.take();
    reader.skipBlanksInsideNumber();
  }

  std::string digits;  // significant digits, no leading zeros
  int shift = 0;       // the value is digits times 10 to the power shift + exponent
  bool anyDigit = false;
  bool pointSeen = false;
  for (;;) {
    const char c = reader.peek();
    if (isDigit(c)) {
      anyDigit = true;
      if (digits.empty() && c == '0') {
        if (pointSeen) --shift;
      } else if (digits.size() < significantDigits) {
        digits.push_back(c);
        if (pointSeen) --shift;
      } else if (!pointSeen) {
        ++shift;
      }
    } else if (c == '.' && !pointSeen) {
      pointSeen = true;
    } else {
      break;
    }
    reader.take();
    reader.skipBlanksInsideNumber();
  }
  if (!anyDigit) return 0.0;

  int exponent = 0;
  const char letter = reader.peek();
  if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
    reader.take();
    reader.skipBlanksInsideNumber();
    bool exponentNegative = false;
    if (reader.peek() == '+' || reader.peek() == '-') {
      exponentNegative = reader.peek() == '-';
      reader.take();
      reader.skipBlanksInsideNumber();
    }
    // No digits here is exponent 0.
    while (isDigit(reader.peek())) {
      exponent = std::min(exponent * 10 + (reader.peek() - '0'), exponentLimit);
      reader.take();
      reader.skipBlanksInsideNumber();
    }
    if (exponentNegative) exponent = -exponent;
  }

  if (digits.empty()) return 0.0;  // zero, whatever its exponent; never a negative zero

  // from_chars rounds correctly to double and knows no locale. A magnitude
  // beyond the range of a double gives the largest double, one too small for
  // it gives 0.
  const std::string number = digits + 'e' + std::to_string(shift + exponent);
  double value = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::result_out_of_range)
    value = shift + exponent > 0 ? std::numeric_limits<double>::max() : 0.0;
  else if (error != std::errc() || end != number.data() + number.size())
    value = 0.0;
  if (value == 0.0) return 0.0;
  return negative ? -value : value;
}

}  // namespace

// Whatever follows the number (a suffix such as % & ! # @, other text) is
// ignored and leaves the value as read.
double answerValue(std::string_view text) {
  NumberReader reader(text);
  reader.skipLeadingBlanks();
  if (reader.peek() == '&') {
    reader.take();
    return radixValue(reader);
  }
  return decimalValue(reader);
}

}  // namespace kz417
