/*
 * Tests the seven-byte definition payload in both directions. One table starts from definitions,
 * builds each into bytes and reads those bytes back, so building and reading must agree with each
 * other. The other table starts from literal bytes and fixes the exact text shown to the operator,
 * including payloads whose bytes contradict each other. The slot travels beside the payload as a
 * separate argument in both.
 */
#include "sentence/payload_meaning.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "sentence/sentence_definition.h"

namespace kz417 {
namespace {

// A payload read back is the definition it was built from, for every kind,
// the fields of the other kinds left as they start.
TEST(ReadPayload, GivesBackWhatBuiltIt) {
  struct Case {
    const char* address;
    const char* transducerType;
    std::array<std::int16_t, 3> productBytes;
    // Wider than a byte on purpose of range: 207 must come back as 207, not as a negative number.
    std::int16_t commaCount;
  };
  // The closing byte of a comma-counted payload is the count plus 48, so 207 gives 255, the
  // largest a byte holds. The non-ASCII entries, 0x82 and 0xE1, check that bytes above 127 survive
  // the trip.
  const Case cases[] = {
      {"INBOD", "", {}, 1},      {"IIMTW", "", {}, 207}, {"PXYZ", "", {}, 3},
      {"IIXDR", "C", {}, 2},     {"PHLV", "", {27, 4, 117}, 0},
      {"\x82NBOD", "", {}, 9},  {"IIXDR", "\xE1", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    SentenceDefinition built{.address = c.address, .transducerType = c.transducerType,
                             .productBytes = c.productBytes, .commaCount = c.commaCount};
    // Must come before the payload is built and the slot fields are compared; the same 7 goes to
    // readPayload, which has to derive matching slot fields from it.
    setSlot(built, 7);
    const SentenceDefinition read = readPayload(7, lineBytes(buildPayload(built)));
    EXPECT_EQ(read.slot, 7);
    EXPECT_EQ(read.slotCharacter, built.slotCharacter);
    EXPECT_EQ(read.slotTerm, built.slotTerm);
    EXPECT_EQ(read.address, built.address);
    EXPECT_EQ(read.transducerType, built.transducerType);
    EXPECT_EQ(read.productBytes, built.productBytes);
    EXPECT_EQ(read.commaCount, built.commaCount);
  }
}

TEST(DescribeDefinition, InTheOperatorsTerms) {
  struct Case {
    int slot;
    FramePayload payload;
    const char* expected;
  };
  // Standard sentences carry the count in byte 6 and again plus 48 in byte 7: 2, 50. A four-letter
  // proprietary address leaves room for it twice, 3, 3, 51. XDR has the transducer type in byte 6,
  // so 67, 50 reads as C with count 2.
  const Case cases[] = {
      {2, {73, 73, 77, 84, 87, 2, 50}, "memory location 2, address field $IIMTW (standard sentence), comma count 2"},
      {3, {80, 88, 89, 90, 3, 3, 51}, "memory location 3, address field $PXYZ (proprietary sentence), comma count 3"},
      {3, {80, 88, 89, 90, 3, 3, 52},
       "memory location 3, address field $PXYZ (proprietary sentence), comma count 3; bytes 5 to 7 (3, 3, 52) do not "
       "agree on it"},
      {4, {73, 73, 88, 68, 82, 67, 50},
       "memory location 4, address field $IIXDR (XDR sentence), transducer type C, comma count 2"},
      {5, {'P', 'H', 'L', 'V', 27, 4, 117},
       "memory location 5, address field $PHLV (product sentence), product code 5 (K-72 : Temperature Degrees "
       "Fahrenheit)"},
      {10, {'P', 'H', 'L', 'V', 1, 4, 118},
       "memory location 10, address field $PHLV (product sentence), product code 12 (BQ-72 : Fuel Consumption)"},
      {1, {'P', 'H', 'L', 'V', 27, 4, 99},
       "memory location 1, address field $PHLV (product sentence), bytes 5 to 7 (27, 4, 99) match no product code"},
      {1, {73, 78, 66, 79, 68, 44, 92}, "memory location 1, address field $INBOD (standard sentence), comma count 44"},
      {1, {73, 78, 66, 79, 68, 1, 50},
       "memory location 1, address field $INBOD (standard sentence), comma count 1; bytes 6 and 7 (1, 50) do not "
       "agree on it"},
      {1, {'A', '-', 0x01, 'B', 'C', 1, 49},
       "memory location 1, address field $A-\\x01BC (standard sentence), comma count 1"},
      // Typed beyond ASCII: the keyboard's code page 437 codes, shown by
      // their glyphs; the no-break blank (255) by its code.
      {1, {0x82, 'N', 'B', 'O', 'D', 1, 49},
       "memory location 1, address field $\u00E9NBOD (standard sentence), comma count 1"},
      {2, {'I', 'I', 'X', 'D', 'R', 0xE1, 50},
       "memory location 2, address field $IIXDR (XDR sentence), transducer type \u00DF, comma count 2"},
      {1, {'I', 0x7F, 0xFF, 'O', 0xEA, 1, 49},
       "memory location 1, address field $I\u2302\\xFFO\u03A9 (standard sentence), comma count 1"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
  for (const Case& c : cases) EXPECT_EQ(describeDefinition(c.slot, c.payload), c.expected);
}

}  // namespace
}  // namespace kz417
