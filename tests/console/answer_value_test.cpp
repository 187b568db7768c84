/*
 * Pins what answerValue makes of typed text: the number at its start as a double, or 0 where no
 * number stands there. A single parameterised body compares the result with the expected value of
 * a table row, and the tables sort the rows by kind, from texts without a number to values beyond
 * the range of a double. The comparison is exact, so a new case needs just a row whose literal
 * rounds to the wanted double.
 */
#include "console/answer_value.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace kz417 {
namespace {

struct ValueCase {
  // Owns its characters, because some OutOfRange rows build their text at run time, such as 255
  // nines.
  std::string text;
  double value;
};

// GoogleTest finds this function through the namespace of ValueCase and uses it in failure
// messages, so a failed row shows as "12abc" -> 12 instead of raw bytes.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << '"' << c.text << "\" -> " << c.value; }

class AnswerValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(AnswerValue, ReadsTheNumberAtTheStart) {
  // Exact: every expected value is the double nearest to the decimal text.
  EXPECT_EQ(answerValue(GetParam().text), GetParam().value);
}

// A sign, point or exponent letter without a digit before it gives 0. So does a carriage return in
// front, although a tab or line feed there is skipped, as "\t\n 42" below shows. A sign does not
// go with a radix prefix: "-&H10" is 0, not -16.
INSTANTIATE_TEST_SUITE_P(NoNumber, AnswerValue,
                         ::testing::Values(ValueCase{"", 0}, ValueCase{"abc", 0}, ValueCase{"+", 0},
                                           ValueCase{"-", 0}, ValueCase{".", 0}, ValueCase{"+.", 0},
                                           ValueCase{" . E5", 0}, ValueCase{"E5", 0}, ValueCase{"--5", 0},
                                           ValueCase{"\r5", 0}, ValueCase{",5", 0}, ValueCase{"-&H10", 0}));

// Blanks, tabs and line breaks inside a number are skipped, so "1 2" is 12 and "1E2 1" has the
// exponent 21. D serves as E, but an exponent letter without digits is dropped: "2.5E+" stays 2.5.
// A second point, a second exponent or a sign between digits ends the number. The row "-0" passes
// for either sign of zero, since the two compare equal.
INSTANTIATE_TEST_SUITE_P(
    Decimal, AnswerValue,
    ::testing::Values(ValueCase{"12abc", 12}, ValueCase{" -3.5", -3.5}, ValueCase{"+.5", 0.5},
                      ValueCase{"1.2.3", 1.2}, ValueCase{"1E2", 100}, ValueCase{"1d2", 100}, ValueCase{"1e-2", 0.01},
                      ValueCase{"1D+2", 100}, ValueCase{"2.5E", 2.5}, ValueCase{"2.5E+", 2.5},
                      ValueCase{"2.5e-x", 2.5}, ValueCase{"5.", 5}, ValueCase{"007", 7}, ValueCase{"-0", 0},
                      ValueCase{"3.7 V", 3.7}, ValueCase{"\t\n 42", 42}, ValueCase{"1 2", 12},
                      ValueCase{"- 5", -5}, ValueCase{"1\t2\r3\n4", 1234}, ValueCase{"1 E2", 100},
                      ValueCase{"2 Days", 2}, ValueCase{"1 . 5", 1.5}, ValueCase{"1E 2", 100},
                      ValueCase{"1E- 2", 0.01}, ValueCase{"1E2 1", 1e21}, ValueCase{"1E2E3", 100},
                      ValueCase{"1-2", 1}, ValueCase{"1,5", 1}, ValueCase{"12%", 12}, ValueCase{"1.5%", 1.5},
                      ValueCase{"7&", 7}, ValueCase{"2.5!", 2.5}, ValueCase{"2#", 2}, ValueCase{"3@", 3},
                      ValueCase{"0.1", 0.1}, ValueCase{"4800", 4800}, ValueCase{"-32768.5", -32768.5},
                      ValueCase{"0.000000000000000000000000123", 1.23e-25}));

// Only 19 significant digits are taken: the twentieth and later count only as
// places before the point and are dropped behind it.
INSTANTIATE_TEST_SUITE_P(
    SignificantDigits, AnswerValue,
    ::testing::Values(ValueCase{"1234567890123456789", 1234567890123456789.0},
                      ValueCase{"12345678901234567899", 12345678901234567890.0},
                      ValueCase{"1234567890123456789999", 1234567890123456789000.0},
                      ValueCase{"0.12345678901234567899", 0.1234567890123456789},
                      ValueCase{"000000000000000000001234567890123456789", 1234567890123456789.0},
                      // 2^53 + 1 and a tail that would round it up: cut at 19
                      // digits it is a tie, which goes to the even 2^53.
                      ValueCase{"9007199254740993.0001", 9007199254740992.0}));

// The sign goes by the size of the value, not by the digits typed: 8000 to FFFF are negative
// 16-bit numbers, so "&H0000FFFF" is -1 too, while "&H10000" is 65536 and the sign returns at
// 80000000. A bare & means octal: "&17" is 8 + 7 = 15, and "&18" stops before the 8 and gives 1.
// Unlike in decimal text, a blank ends the digits, so "&H1 2" is 1.
INSTANTIATE_TEST_SUITE_P(
    Radix, AnswerValue,
    ::testing::Values(ValueCase{"&H1F", 31}, ValueCase{"&h1f", 31}, ValueCase{"&HFFFF", -1},
                      ValueCase{"&H7FFF", 32767}, ValueCase{"&H8000", -32768}, ValueCase{"&H10000", 65536},
                      ValueCase{"&H7FFFFFFF", 2147483647}, ValueCase{"&H80000000", -2147483648.0},
                      ValueCase{"&HFFFFFFFF", -1}, ValueCase{"&H0000FFFF", -1}, ValueCase{"&H", 0},
                      ValueCase{"&Hg", 0}, ValueCase{"&H 1", 0}, ValueCase{"&H1 2", 1}, ValueCase{"&H1FZ", 31},
                      ValueCase{"&17", 15}, ValueCase{"&O17", 15}, ValueCase{"&o17", 15}, ValueCase{"&18", 1},
                      ValueCase{"&177777", -1}, ValueCase{"&200000", 65536}, ValueCase{"&O", 0},
                      ValueCase{"&8", 0}, ValueCase{"&", 0}, ValueCase{"  &H10", 16}, ValueCase{"& H10", 0},
                      // Beyond 32 bits the low 32 bits stay.
                      ValueCase{"&H100000001", 1}, ValueCase{"&H1FFFFFFFF", -1},
                      ValueCase{"&O37777777777", -1}));

// Texts no number parser may trip over: out-of-range conversions are
// undefined behaviour, which the sanitizers of the test build would catch.
INSTANTIATE_TEST_SUITE_P(
    OutOfRange, AnswerValue,
    ::testing::Values(ValueCase{"1E400", std::numeric_limits<double>::max()},
                      ValueCase{"-1D999999999999999999999", -std::numeric_limits<double>::max()},
                      ValueCase{"1E-400", 0}, ValueCase{"-1E-99999999999999999", 0}, ValueCase{"0E999999", 0},
                      ValueCase{"1.7976931348623157E308", std::numeric_limits<double>::max()},
                      ValueCase{"4.9406564584124654E-324", std::numeric_limits<double>::denorm_min()},
                      ValueCase{std::string(255, '9'), 9999999999999999999e236},
                      ValueCase{"0." + std::string(250, '0') + "1E-200", 0},
                      ValueCase{"1" + std::string(254, '0') + "E99999", std::numeric_limits<double>::max()},
                      ValueCase{"&H" + std::string(253, 'F'), -1}));

}  // namespace
}  // namespace kz417
