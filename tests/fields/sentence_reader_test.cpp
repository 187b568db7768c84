// The sentence reader against lines as a bus delivers them: good, damaged,
// cut short, between noise, with every line ending.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fields/sentence_reader.h"
#include "support/sentence_checksum.h"

namespace kz417 {
namespace {

// Two widely published sentences with their checksums.
const std::string ggaSentence = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
// The checksum 6A contains a letter, which the 47 of ggaSentence does not, so this is the sentence
// whose hex digits can be written in lower case in the table below.
const std::string rmcSentence = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";

using testing::withChecksum;

// What one sentence should be read as. The address comes without its leading "$" or "!", and an
// empty field stays in the list as an empty string, so "$SDDPT,12.4," has two fields.
struct Expected {
  std::string address;
  std::vector<std::string> fields;
  // Absent only when there is no "*hh" part at all. One digit, a non-hex digit or a third digit
  // after the star makes it Wrong, and the fields are still delivered.
  ChecksumState checksum;
  bool overLong = false;
  long line = 1;
};

struct ReaderCase {
  const char* name;
  std::string bytes;
  std::vector<Expected> sentences;
  // Sentences that began with "$" but gave nothing. Their bytes count as skipped too: "$IIHDM,1"
  // cut short by the next "$" is 1 broken and 8 skipped.
  long broken = 0;
  // Line endings are not counted: "$" and "$,1,2" on two lines make 1 + 5 = 6.
  long skipped = 0;
};

// The two empty strings at the end come from the ",," before the star in ggaSentence.
const std::vector<std::string> ggaFields = {"123519", "4807.038", "N", "01131.000", "E", "1", "08",
                                            "0.9",    "545.4",    "M", "46.9",      "M", "",  ""};

// The fixed part takes 10 characters: "$", "GPZZZ," and "*hh". A length of 80 therefore gives 70
// x's. The length must be at least 10, or the unsigned subtraction wraps round to a huge count.
std::string sentenceOfLength(std::size_t length) {
  // "$" + body + "*hh" is length characters.
  return withChecksum("GPZZZ," + std::string(length - 10, 'x'));
}

// Must stay below the constants it copies, because globals in one file are initialised in the
// order they are defined. The length limit is 80 characters without the line ending, so 80 is
// accepted and 81 is still read but marked overLong. Noise that contains a zero byte needs its
// length given, or the string would end at that byte.
const std::vector<ReaderCase> readerCases = {
    {"GoodWithCrLf", ggaSentence + "\r\n", {{"GPGGA", ggaFields, ChecksumState::Right}}},
    {"GoodWithLfAlone", rmcSentence + "\n",
     {{"GPRMC", {"123519", "A", "4807.038", "N", "01131.000", "E", "022.4", "084.4", "230394", "003.1", "W"},
       ChecksumState::Right}}},
    {"GoodWithCrAlone", ggaSentence + "\r", {{"GPGGA", ggaFields, ChecksumState::Right}}},
    {"LowerCaseHexChecksum", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6a\r\n",
     {{"GPRMC", {"123519", "A", "4807.038", "N", "01131.000", "E", "022.4", "084.4", "230394", "003.1", "W"},
       ChecksumState::Right}}},
    {"WrongChecksum", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48\r\n",
     {{"GPGGA", ggaFields, ChecksumState::Wrong}}},
    {"ChecksumOfOneDigit", "$IIMTW,12.0,C*4\r\n", {{"IIMTW", {"12.0", "C"}, ChecksumState::Wrong}}},
    {"ChecksumNotHex", "$IIMTW,12.0,C*4G\r\n", {{"IIMTW", {"12.0", "C"}, ChecksumState::Wrong}}},
    {"NoChecksum", "$IIMTW,12.0,C\r\n", {{"IIMTW", {"12.0", "C"}, ChecksumState::Absent}}},
    // The right two digits and one more are not the checksum.
    {"ChecksumWithADigitBehind", withChecksum("IIMTW,12.0,C") + "0\r\n",
     {{"IIMTW", {"12.0", "C"}, ChecksumState::Wrong}}},
    {"EmptyFields", withChecksum("IIMTW,,") + "\r\n", {{"IIMTW", {"", ""}, ChecksumState::Right}}},
    {"TrailingEmptyField", "$SDDPT,12.4,\r\n", {{"SDDPT", {"12.4", ""}, ChecksumState::Absent}}},
    {"NoDataFields", withChecksum("GPXYZ") + "\r\n", {{"GPXYZ", {}, ChecksumState::Right}}},
    {"EncapsulationStart", "!AIVDM,1,1,,A,13aG?P0P00,0\r\n",
     {{"AIVDM", {"1", "1", "", "A", "13aG?P0P00", "0"}, ChecksumState::Absent}}},
    {"EveryLineEndingInARow", "$IIHDM,1,M\r\n$IIHDM,2,M\n$IIHDM,3,M\r$IIHDM,4,M\r\n",
     {{"IIHDM", {"1", "M"}, ChecksumState::Absent, false, 1},
      {"IIHDM", {"2", "M"}, ChecksumState::Absent, false, 2},
      {"IIHDM", {"3", "M"}, ChecksumState::Absent, false, 3},
      {"IIHDM", {"4", "M"}, ChecksumState::Absent, false, 4}}},
    {"EmptyLinesBetween", "\r\n\r\n$IIHDM,1,M\n\n", {{"IIHDM", {"1", "M"}, ChecksumState::Absent, false, 3}}},
    {"AtMostTheLengthAllowed", sentenceOfLength(80) + "\r\n",
     {{"GPZZZ", {std::string(70, 'x')}, ChecksumState::Right, false}}},
    {"OneCharacterOverTheLength", sentenceOfLength(81) + "\r\n",
     {{"GPZZZ", {std::string(71, 'x')}, ChecksumState::Right, true}}},
    {"GarbageBeforeOnTheLine", "xyz" + ggaSentence + "\r\n", {{"GPGGA", ggaFields, ChecksumState::Right}}, 0, 3},
    {"GarbageLineBetween", "$IIHDM,1,M\r\nnoise here\r\n$IIHDM,2,M\r\n",
     {{"IIHDM", {"1", "M"}, ChecksumState::Absent, false, 1}, {"IIHDM", {"2", "M"}, ChecksumState::Absent, false, 3}},
     0, 10},
    {"HalfLineAtTheStart", "4.0,M*2A\r\n$IIHDM,1,M\r\n", {{"IIHDM", {"1", "M"}, ChecksumState::Absent, false, 2}}, 0,
     8},
    {"CutShortByTheNextSentence", "$IIHDM,1$IIHDM,2,M\r\n", {{"IIHDM", {"2", "M"}, ChecksumState::Absent}}, 1, 8},
    {"BinaryNoiseInASentence", std::string("$IIHDM,1\x01\xff,M\r\n$IIHDM,2,M\r\n"),
     {{"IIHDM", {"2", "M"}, ChecksumState::Absent, false, 2}}, 1, 12},
    {"DeleteInASentence", std::string("$IIHDM,1\x7f,M\r\n$IIHDM,2,M\r\n"),
     {{"IIHDM", {"2", "M"}, ChecksumState::Absent, false, 2}}, 1, 11},
    {"BinaryNoiseBetween", std::string("\x00\x1b[2J\x07", 6) + "$IIHDM,2,M\r\n",
     {{"IIHDM", {"2", "M"}, ChecksumState::Absent}}, 0, 6},
    {"DollarAlone", "$\r\n$,1,2\r\n", {}, 2, 6},
    {"EndlessLine", "$GPZZZ," + std::string(2000, '1') + "\r\n$IIHDM,2,M\r\n",
     {{"IIHDM", {"2", "M"}, ChecksumState::Absent, false, 2}}, 1, 2007},
};

class Reading : public ::testing::TestWithParam<ReaderCase> {};

// A different size leaves only this function, before the loop can index past the shorter list; the
// caller still goes on to check the counts.
void expectSentences(const ReaderCase& c, const std::vector<ReadSentence>& read) {
  ASSERT_EQ(read.size(), c.sentences.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read[i].address, c.sentences[i].address);
    EXPECT_EQ(read[i].fields, c.sentences[i].fields);
    EXPECT_EQ(read[i].checksum, c.sentences[i].checksum);
    EXPECT_EQ(read[i].overLong, c.sentences[i].overLong);
    EXPECT_EQ(read[i].line, c.sentences[i].line);
  }
}

TEST_P(Reading, GivesTheSentencesAndCountsWhatItSkipped) {
  const ReaderCase& c = GetParam();
  SentenceReader reader;
  reader.feed(c.bytes);
  expectSentences(c, reader.take());
  // A sentence with a wrong or absent checksum counts here as well.
  EXPECT_EQ(reader.counts().sentences, static_cast<long>(c.sentences.size()));
  EXPECT_EQ(reader.counts().brokenSentences, c.broken);
  EXPECT_EQ(reader.counts().skippedBytes, c.skipped);
}

// Every row again with a feed boundary after each byte, so the result may not depend on how the
// input is divided.
TEST_P(Reading, ByteByByteGivesTheSame) {
  const ReaderCase& c = GetParam();
  SentenceReader reader;
  std::vector<ReadSentence> read;
  for (char byte : c.bytes) {
    reader.feed(std::string_view(&byte, 1));
    // Taking after every byte also shows that a sentence is handed out once: a repeat would make
    // the list longer than expected.
    for (ReadSentence& sentence : reader.take()) read.push_back(std::move(sentence));
  }
  expectSentences(c, read);
  EXPECT_EQ(reader.counts().brokenSentences, c.broken);
  EXPECT_EQ(reader.counts().skippedBytes, c.skipped);
}

// The row's name becomes the test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Lines, Reading, ::testing::ValuesIn(readerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SentenceReader, ACrLfSplitBetweenTwoFeedsEndsOneLine) {
  SentenceReader reader;
  reader.feed("$IIHDM,1,M\r");
  reader.feed("\n$IIHDM,2,M\r\n");
  const auto read = reader.take();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].line, 2);
  EXPECT_EQ(reader.counts().lines, 2);
}

TEST(SentenceReader, TheLastLineWithoutAnEndingCountsAtTheEndOfInput) {
  SentenceReader reader;
  reader.feed("$IIHDM,1,M\r\n$IIHDM,2,M");
  // This also empties the reader, so the next take can hold only the unfinished line.
  EXPECT_EQ(reader.take().size(), 1u);
  reader.endOfInput();
  const auto read = reader.take();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].fields, (std::vector<std::string>{"2", "M"}));
}

TEST(SentenceReader, KeepsTheTextWithItsChecksumAndOnlyPrintableCharacters) {
  SentenceReader reader;
  // The ten bytes of noise stand before the "$", so the kept text must start there and end with
  // "*47", without the line ending.
  reader.feed(std::string("\x1b]0;title\x07", 10) + ggaSentence + "\r\n");
  const auto read = reader.take();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].text, ggaSentence);
}

}  // namespace
}  // namespace kz417
