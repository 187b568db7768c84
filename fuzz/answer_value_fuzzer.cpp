// answerValue on any text: no undefined behaviour. A plain decimal number
// (sign, digits, one point, an exponent, under 19 significant digits) must
// have the value that strtod in the "C" locale gives the same digits.
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/answer_value.h"
#include "fuzz_keys.h"
#include "byte_source.h"

using namespace kz417;
using kz417::fuzz::ByteSource;

namespace {

// Builds a plain decimal number from the fuzzer's bytes, written as an
// operator might type it (blanks inside, E or D in either case) and, beside
// it, in the form strtod reads.
struct PlainNumber {
  std::string typed;
  std::string canonical;
};

PlainNumber plainNumber(ByteSource& bytes) {
  PlainNumber number;
  auto both = [&number](char c) {
    number.typed.push_back(c);
    number.canonical.push_back(c);
  };
  auto maybeBlank = [&](std::uint8_t choice) {
    if (choice % 7 == 0) number.typed.push_back(" \t\r\n"[choice / 7 % 4]);
  };

  const std::uint8_t sign = bytes.next();
  if (sign % 3 == 1) both('-');
  if (sign % 3 == 2) both('+');
  // Blanks inside the number, carriage returns too; a carriage return before
  // it is no blank, so none before a number without a sign.
  const std::uint8_t afterSign = bytes.next();
  if (sign % 3 != 0) maybeBlank(afterSign);

  // At most 18 significant digits; leading zeros are not significant.
  const int integerDigits = bytes.next() % 25;
  const int fractionDigits = bytes.next() % 25;
  const bool point = integerDigits + fractionDigits == 0 || bytes.next() % 4 != 0 || fractionDigits > 0;
  int significant = 0;
  auto digit = [&]() {
    char c = static_cast<char>('0' + bytes.next() % 10);
    if (significant >= 18) c = '0';
    if (c != '0' || significant > 0) ++significant;
    both(c);
    maybeBlank(bytes.next());
  };
  for (int i = 0; i < integerDigits; ++i) digit();
  if (point || integerDigits == 0) both('.');
  if (integerDigits == 0 && fractionDigits == 0) {
    // A lone point is no number; give it a digit.
    both('5');
    ++significant;
  }
  // Zeros behind the point count as leading until the first other digit;
  // later digits stop once 18 significant ones are written.
  for (int i = 0; i < fractionDigits; ++i) {
    if (significant >= 18) break;
    digit();
  }

  const std::uint8_t exponentKind = bytes.next();
  if (exponentKind % 3 != 0) {
    number.typed.push_back("EeDd"[exponentKind / 3 % 4]);
    number.canonical.push_back('e');
    maybeBlank(bytes.next());
    const std::uint8_t exponentSign = bytes.next();
    if (exponentSign % 3 == 1) both('-');
    if (exponentSign % 3 == 2) both('+');
    const int exponentDigits = bytes.next() % 4;
    for (int i = 0; i < exponentDigits; ++i) {
      both(static_cast<char>('0' + bytes.next() % 10));
      maybeBlank(bytes.next());
    }
    // An exponent letter without digits is exponent 0.
    if (exponentDigits == 0) number.canonical.push_back('0');
  }

  // Whatever follows the number and cannot continue it.
  static constexpr std::string_view tails[] = {"", "abc", " V", ",5", ".", "!", "#", "x1"};
  const std::string_view tail = tails[bytes.next() % std::size(tails)];
  number.typed += tail;
  return number;
}

// Control characters shown as \xNN, so a finding can be read.
std::string printable(std::string_view text) {
  std::string shown;
  for (char c : text) {
    if (c >= 32 && c < 127) {
      shown.push_back(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(c));
      shown += escaped;
    }
  }
  return shown;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_ALL, "C");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;

  // Any text at all: only the sanitizers judge.
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const double anyValue = answerValue(text);
  fuzz::check(!std::isnan(anyValue), "answerValue gave not-a-number");

  if (data[0] % 2 != 0) return 0;

  ByteSource bytes(data + 1, size - 1);
  const PlainNumber number = plainNumber(bytes);
  const double value = answerValue(number.typed);

  errno = 0;
  char* end = nullptr;
  const double expected = std::strtod(number.canonical.c_str(), &end);
  fuzz::check(end == number.canonical.c_str() + number.canonical.size(), "the fuzzer built a number strtod cannot read");
  if (std::isinf(expected)) {
    // Beyond the range of a double no value is defined; it must still be
    // as large as a double gets, with the sign typed.
    fuzz::check(std::fabs(value) == HUGE_VAL || std::fabs(value) == __DBL_MAX__, "an overflowing number lost its size");
    fuzz::check(std::signbit(value) == std::signbit(expected), "an overflowing number lost its sign");
    return 0;
  }
  if (value != expected && !(value == 0 && expected == 0)) {
    std::fprintf(stderr, "typed \"%s\" read as %.17g, strtod reads \"%s\" as %.17g\n", printable(number.typed).c_str(),
                 value, number.canonical.c_str(), expected);
    fuzz::fail("answerValue differs from an independent reading of the same digits");
  }
  return 0;
}
