/*
 * Checks how an address decides the kind of a sentence, how a value is rounded to sixteen bits,
 * and which payload a definition gives. The first bears on the last: the kind settles which fields
 * of the definition buildPayload reads. The tables print their input on a mismatch, which tells
 * the failing row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sentence/sentence_definition.h"

namespace kz417 {
namespace {

// XDR counts after the two leading characters: YXXDR is a transducer sentence, XDRAB a standard
// one.
TEST(ClassifyAddress, TestsInOrder) {
  const struct {
    const char* address;
    SentenceKind kind;
  } cases[] = {
      {"PHLV", SentenceKind::ProductSentence},     {"PXYZ", SentenceKind::ProprietarySentence},
      {"P123", SentenceKind::ProprietarySentence}, {"PHXD", SentenceKind::ProprietarySentence},
      {"IIXDR", SentenceKind::TransducerSentence}, {"YXXDR", SentenceKind::TransducerSentence},
      {"XDRAB", SentenceKind::StandardSentence},   {"INBOD", SentenceKind::StandardSentence},
      {"AB-12", SentenceKind::StandardSentence},   {"", SentenceKind::StandardSentence},
  };
  for (const auto& c : cases) EXPECT_EQ(classifyAddress(c.address), c.kind) << c.address;
}

TEST(NearestInteger, HalvesGoToTheEvenInteger) {
  const struct {
    double value;
    int expected;
  } cases[] = {
      {0.5, 0},         {1.5, 2},         {2.5, 2},           {10.5, 10},         {-0.5, 0},  {-1.5, -2},
      {-2.5, -2},       {1.4, 1},         {0.6, 1},           {-0.6, -1},         {10.6, 11}, {0.0, 0},
      {32767.0, 32767}, {32767.4, 32767}, {-32768.0, -32768}, {-32768.5, -32768},
  };
  for (const auto& c : cases) {
    const auto result = nearestInteger(c.value);
    // Stops the test before the dereference below, which is undefined on an empty optional.
    ASSERT_TRUE(result.has_value()) << c.value;
    EXPECT_EQ(*result, c.expected) << c.value;
  }
}

// The limit applies to the rounded value: 32767.5 goes to the even 32768, one too many, while
// -32768.5 goes to -32768 and is accepted above.
TEST(NearestInteger, NothingOutsideTheSixteenBitRange) {
  const double cases[] = {32767.5,
                          32768.0,
                          -32768.6,
                          -32769.0,
                          1e300,
                          -1e300,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
  for (double value : cases) EXPECT_FALSE(nearestInteger(value).has_value()) << value;
}

SentenceDefinition definitionOf(const char* address, const char* type, std::int16_t count,
                                std::array<std::int16_t, 3> productBytes = {}) {
  return SentenceDefinition{
      .address = address, .transducerType = type, .productBytes = productBytes, .commaCount = count};
}

// A standard or proprietary address is followed by the count and the count plus 48, so 1 gives 1,
// 49. A transducer address takes its type letter and then just the count plus 48: C with 2 gives
// 67, 50.
TEST(BuildPayload, WorkedExamples) {
  const struct {
    SentenceDefinition definition;
    Payload expected;
  } cases[] = {
      {definitionOf("INBOD", "", 1), {73, 78, 66, 79, 68, 1, 49}},
      {definitionOf("IIMTW", "", 2), {73, 73, 77, 84, 87, 2, 50}},
      {definitionOf("PXYZ", "", 3), {80, 88, 89, 90, 3, 3, 51}},
      {definitionOf("IIXDR", "C", 2), {73, 73, 88, 68, 82, 67, 50}},
      {definitionOf("PHLV", "", 0, {27, 4, 117}), {'P', 'H', 'L', 'V', 27, 4, 117}},
      // The largest count: n + 48 is 255.
      {definitionOf("INBOD", "", 207), {73, 78, 66, 79, 68, 207, 255}},
  };
  for (const auto& c : cases) EXPECT_EQ(buildPayload(c.definition), c.expected) << c.definition.address;
}

TEST(BuildPayload, FieldsOfAnotherKindLeftFromAnEarlierPassAreNotRead) {
  // One definition overwritten field by field, as the dialogue keeps it.
  SentenceDefinition d = definitionOf("PHLV", "C", 7, {1, 4, 118});
  EXPECT_EQ(buildPayload(d), (Payload{'P', 'H', 'L', 'V', 1, 4, 118}));  // no comma count

  d.address = "INBOD";
  d.commaCount = 1;
  EXPECT_EQ(buildPayload(d), (Payload{73, 78, 66, 79, 68, 1, 49}));  // no product bytes, no type

  d.address = "PXYZ";
  EXPECT_EQ(buildPayload(d), (Payload{80, 88, 89, 90, 1, 1, 49}));

  // The count is still the 1 set for INBOD, hence 49 at the end.
  d.address = "IIXDR";
  d.transducerType = std::string("P");
  EXPECT_EQ(buildPayload(d), (Payload{73, 73, 88, 68, 82, 'P', 49}));
}

// Where char is signed, the byte 0xC9 reads as -55 unless it goes through unsigned char; the
// payload must hold 201.
TEST(BuildPayload, CharacterCodesAbove127StayPositive) {
  const SentenceDefinition d = definitionOf("\xC9NBOD", "", 1);
  EXPECT_EQ(buildPayload(d)[0], 0xC9);
}

}  // namespace
}  // namespace kz417
