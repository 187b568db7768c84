// The field table for one sentence of each kind in the catalogue. The
// comma counts are written from the public field order of each sentence.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fields/field_table.h"
#include "support/sentence_checksum.h"
#include "fields/sentence_catalogue.h"
#include "fields/sentence_reader.h"

namespace kz417 {
namespace {

using testing::withChecksum;

// The table after these lines, read as a bus delivers them.
FieldTable tableOf(const std::vector<std::string>& sentences) {
  // One reader serves the whole list, so its line numbers and what it knows of earlier lines run
  // on from sentence to sentence, as on a live bus.
  SentenceReader reader;
  FieldTable table;
  // Time is raised before it is handed over: the first sentence is added at 1, the third at 3.
  // Tests that look at lastSeenTime count on one step a sentence.
  double time = 0;
  for (const std::string& sentence : sentences) {
    // The line ending completes the sentence, so take() can hand it over in the same round.
    // Without it the next sentence would run into this one.
    reader.feed(sentence + "\r\n");
    for (const ReadSentence& read : reader.take()) table.add(read, time += 1);
  }
  return table;
}

// For sentences of one address only. Several sentences may go in, and the lines are those the
// table holds after the last of them.
std::vector<FieldLine> linesOf(const std::vector<std::string>& sentences) {
  const FieldTable table = tableOf(sentences);
  // An EXPECT, as a fatal ASSERT can't stand in a function that returns a value. The test goes on
  // after a failure, hence the check for an empty table before begin() is read.
  EXPECT_EQ(table.entries().size(), 1u);
  if (table.entries().empty()) return {};
  return fieldLines(table.entries().begin()->second);
}

// The pointer goes into the caller's vector: it holds only while that vector lives unchanged. Null
// means no line has this definition, so a caller must check before reading through it.
const FieldLine* lineWithDefinition(const std::vector<FieldLine>& lines, const std::string& definition) {
  for (const FieldLine& line : lines)
    if (line.definition == definition) return &line;
  return nullptr;
}

// One field to look up, by its definition: the address, for XDR the type letter, and the comma
// count, as in "GPAPB 3" or "IIXDR C 2".
struct Wanted {
  std::string definition;
  std::string value;
  // Searched for as a part of the meaning, so a stem will do: "arriv" is found in "arrival" as
  // well as in "arrived".
  std::string meaningWord;  // a word the meaning must hold
};

// lineCount is for the whole sentence, while wanted may name just some of its fields. Empty fields
// count too: GPGGA ends in "M,,", which makes fields 13 and 14, so 14 lines. XDR gives a line for
// each group of four fields, so its single group counts as 1.
struct SentenceCase {
  std::string sentence;
  std::size_t lineCount;
  std::vector<Wanted> wanted;
};

// Each sentence begins with '$' and a talker of two letters, since the code below cuts the
// formatter out at characters 3 to 5: "$GPAPB,..." gives "APB". One case for each formatter, as
// that cut also names the test.
const std::vector<SentenceCase> catalogueCases = {
    {"$GPAPB,A,A,0.10,R,N,V,V,011,M,DEST,012,M,013,M,A",
     15,
     {{"GPAPB 3", "0.10", "cross-track"},
      {"GPAPB 4", "R", "steer"},
      {"GPAPB 8", "011", "origin to destination"},
      {"GPAPB 10", "DEST", "waypoint"},
      {"GPAPB 11", "012", "from here"},
      {"GPAPB 13", "013", "heading to steer"}}},
    // The dialogue's own example: bearing true 1, magnetic 3.
    {"$INBOD,045.,T,023.,M,DEST,START",
     6,
     {{"INBOD 1", "045.", "true"},
      {"INBOD 3", "023.", "magnetic"},
      {"INBOD 5", "DEST", "destination"},
      {"INBOD 6", "START", "origin"}}},
    {"$GPBWC,220516,5130.02,N,00046.34,W,213.8,T,218.0,M,0004.6,N,EGLM,A",
     13,
     {{"GPBWC 1", "220516", "time"},
      {"GPBWC 2", "5130.02", "latitude"},
      {"GPBWC 4", "00046.34", "longitude"},
      {"GPBWC 6", "213.8", "true"},
      {"GPBWC 8", "218.0", "magnetic"},
      {"GPBWC 10", "0004.6", "distance"},
      {"GPBWC 12", "EGLM", "waypoint"}}},
    {"$SDDBS,40.1,f,12.2,M,6.6,F",
     6,
     {{"SDDBS 1", "40.1", "feet"}, {"SDDBS 3", "12.2", "metres"}, {"SDDBS 5", "6.6", "fathoms"}}},
    {"$SDDBT,40.7,f,12.4,M,6.7,F",
     6,
     {{"SDDBT 1", "40.7", "feet"}, {"SDDBT 3", "12.4", "metres"}, {"SDDBT 5", "6.7", "fathoms"}}},
    {"$SDDPT,12.4,0.5,100", 3, {{"SDDPT 1", "12.4", "depth"}, {"SDDPT 2", "0.5", "offset"}, {"SDDPT 3", "100", "range"}}},
    {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,",
     14,
     {{"GPGGA 1", "123519", "time"},
      {"GPGGA 2", "4807.038", "latitude"},
      {"GPGGA 4", "01131.000", "longitude"},
      {"GPGGA 6", "1", "quality"},
      {"GPGGA 7", "08", "satellites"},
      {"GPGGA 8", "0.9", "dilution"},
      {"GPGGA 9", "545.4", "sea level"},
      {"GPGGA 11", "46.9", "geoid"}}},
    {"$GPGLL,4916.45,N,12311.12,W,225444,A,A",
     7,
     {{"GPGLL 1", "4916.45", "latitude"},
      {"GPGLL 3", "12311.12", "longitude"},
      {"GPGLL 5", "225444", "time"},
      {"GPGLL 6", "A", "status"}}},
    {"$HCHDG,101.1,2.0,E,3.5,W",
     5,
     {{"HCHDG 1", "101.1", "heading"}, {"HCHDG 2", "2.0", "deviation"}, {"HCHDG 4", "3.5", "variation"}}},
    {"$HCHDM,238.5,M", 2, {{"HCHDM 1", "238.5", "magnetic"}}},
    {"$GPHDT,274.07,T", 2, {{"GPHDT 1", "274.07", "true"}}},
    {"$WIMDA,29.7544,I,1.0076,B,18.5,C,16.2,C,64.5,,10.9,C,288.0,T,291.1,M,5.2,N,2.7,M",
     20,
     {{"WIMDA 1", "29.7544", "mercury"},
      {"WIMDA 3", "1.0076", "bars"},
      {"WIMDA 5", "18.5", "air temperature"},
      {"WIMDA 7", "16.2", "water temperature"},
      {"WIMDA 9", "64.5", "relative humidity"},
      {"WIMDA 11", "10.9", "dew point"},
      {"WIMDA 13", "288.0", "true"},
      {"WIMDA 15", "291.1", "magnetic"},
      {"WIMDA 17", "5.2", "knots"},
      {"WIMDA 19", "2.7", "metres per second"}}},
    {"$YXMTW,17.9,C", 2, {{"YXMTW 1", "17.9", "water temperature"}}},
    {"$WIMWD,270.0,T,265.5,M,12.5,N,6.4,M",
     8,
     {{"WIMWD 1", "270.0", "true"},
      {"WIMWD 3", "265.5", "magnetic"},
      {"WIMWD 5", "12.5", "knots"},
      {"WIMWD 7", "6.4", "metres per second"}}},
    {"$WIMWV,045.0,R,10.2,N,A",
     5,
     {{"WIMWV 1", "045.0", "angle"},
      {"WIMWV 2", "R", "relative"},
      {"WIMWV 3", "10.2", "speed"},
      {"WIMWV 4", "N", "knots"},
      {"WIMWV 5", "A", "status"}}},
    {"$GPRMB,A,0.66,L,003,004,4917.24,N,12309.57,W,001.3,052.5,000.5,V",
     13,
     {{"GPRMB 2", "0.66", "cross-track"},
      {"GPRMB 3", "L", "steer"},
      {"GPRMB 4", "003", "origin"},
      {"GPRMB 5", "004", "destination"},
      {"GPRMB 6", "4917.24", "latitude"},
      {"GPRMB 10", "001.3", "distance"},
      {"GPRMB 11", "052.5", "bearing"},
      {"GPRMB 12", "000.5", "closing"},
      {"GPRMB 13", "V", "arriv"}}},
    {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W",
     11,
     {{"GPRMC 1", "123519", "time"},
      {"GPRMC 2", "A", "status"},
      {"GPRMC 3", "4807.038", "latitude"},
      {"GPRMC 5", "01131.000", "longitude"},
      {"GPRMC 7", "022.4", "speed"},
      {"GPRMC 8", "084.4", "course"},
      {"GPRMC 9", "230394", "date"},
      {"GPRMC 10", "003.1", "variation"}}},
    {"$HEROT,-12.5,A", 2, {{"HEROT 1", "-12.5", "rate of turn"}}},
    {"$ERRPM,E,1,2200,15.0,A",
     5,
     {{"ERRPM 1", "E", "source"},
      {"ERRPM 2", "1", "number"},
      {"ERRPM 3", "2200", "revolutions"},
      {"ERRPM 4", "15.0", "pitch"}}},
    {"$IIRSA,-5.2,A,4.8,A", 4, {{"IIRSA 1", "-5.2", "starboard"}, {"IIRSA 3", "4.8", "port rudder"}}},
    {"$VWVHW,045.0,T,043.0,M,6.3,N,11.7,K",
     8,
     {{"VWVHW 1", "045.0", "true"},
      {"VWVHW 3", "043.0", "magnetic"},
      {"VWVHW 5", "6.3", "knots"},
      {"VWVHW 7", "11.7", "km/h"}}},
    {"$VWVLW,1234.5,N,12.3,N", 4, {{"VWVLW 1", "1234.5", "total"}, {"VWVLW 3", "12.3", "since reset"}}},
    {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K,A",
     9,
     {{"GPVTG 1", "054.7", "true"},
      {"GPVTG 3", "034.4", "magnetic"},
      {"GPVTG 5", "005.5", "knots"},
      {"GPVTG 7", "010.2", "km/h"}}},
    {"$IIVWR,075.0,R,12.5,N,6.4,M,23.2,K",
     8,
     {{"IIVWR 1", "075.0", "angle"},
      {"IIVWR 2", "R", "starboard"},
      {"IIVWR 3", "12.5", "knots"},
      {"IIVWR 5", "6.4", "metres per second"},
      {"IIVWR 7", "23.2", "km/h"}}},
    {"$IIVWT,085.0,L,10.1,N,5.2,M,18.7,K",
     8,
     {{"IIVWT 1", "085.0", "angle"},
      {"IIVWT 2", "L", "port"},
      {"IIVWT 3", "10.1", "knots"},
      {"IIVWT 5", "5.2", "metres per second"},
      {"IIVWT 7", "18.7", "km/h"}}},
    {"$IIXDR,C,19.5,C,AIR", 1, {{"IIXDR C 2", "19.5", "temperature"}}},
    {"$GPXTE,A,A,0.67,L,N,A", 6, {{"GPXTE 3", "0.67", "cross-track"}, {"GPXTE 4", "L", "steer"}}},
    {"$GPZDA,201530.00,04,07,2002,00,00",
     6,
     {{"GPZDA 1", "201530.00", "time"},
      {"GPZDA 2", "04", "day"},
      {"GPZDA 3", "07", "month"},
      {"GPZDA 4", "2002", "year"},
      {"GPZDA 5", "00", "zone"}}},
};

// Holds no state of its own: it only ties the parameter type to the test, so each case in the list
// runs as a separate test.
class CatalogueSentence : public ::testing::TestWithParam<SentenceCase> {};

// Each case goes the whole way from bytes through reader and table to field lines. The listed
// fields are checked closely, then all lines for having a meaning.
TEST_P(CatalogueSentence, EachFieldHasItsDefinitionValueAndMeaning) {
  const SentenceCase& c = GetParam();
  const auto lines = linesOf({c.sentence});
  // Not fatal, so with a wrong count the fields below are still compared, which helps to show
  // where the count went off.
  EXPECT_EQ(lines.size(), c.lineCount);
  for (const Wanted& wanted : c.wanted) {
    SCOPED_TRACE(wanted.definition);
    const FieldLine* line = lineWithDefinition(lines, wanted.definition);
    // Fatal, because the next lines read through the pointer. It ends this sentence's test only;
    // the other sentences are tests of their own.
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->value, wanted.value);
    EXPECT_NE(line->meaning.find(wanted.meaningWord), std::string::npos) << line->meaning;
  }
  // Covers the fields that wanted leaves out, such as the unit letters, and empty ones such as
  // GPGGA 13: a meaning belongs to the field's place, not to its value.
  for (const FieldLine& line : lines) EXPECT_FALSE(line.meaning.empty()) << line.definition;
}

// The name shows in the test's output, as in ".../APB". GoogleTest wants these names unique and
// made of letters, digits or underscores, so a second case for a formatter needs another way to be
// named.
INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueSentence, ::testing::ValuesIn(catalogueCases),
                         [](const auto& info) { return info.param.sentence.substr(3, 3); });

// Goes from the catalogue to the cases: a layout added without a case fails here. The other way
// round is held by the test above, where a sentence with no layout would have lines without a
// meaning.
TEST(Catalogue, EverySentenceInItHasACaseAbove) {
  std::set<std::string> tested;
  for (const SentenceCase& c : catalogueCases) tested.insert(c.sentence.substr(3, 3));
  for (const SentenceLayout& layout : sentenceCatalogue())
    EXPECT_TRUE(tested.count(std::string(layout.formatter))) << layout.formatter;
}

// A field's line is its definition and value in 28 columns, then the
// meaning: cut in a live view at column 79.
TEST(Catalogue, EveryMeaningFitsAnEightyColumnLine) {
  // 28 columns for definition and value plus 51 for the meaning make 79, so a meaning of 52
  // characters would lose its last one in the live view.
  for (const SentenceLayout& layout : sentenceCatalogue())
    for (std::string_view meaning : layout.fields) EXPECT_LE(meaning.size(), 51u) << layout.formatter << ": " << meaning;
}

// The list is written out by hand, because a loop over the catalogue can't notice that a layout
// has been taken out of it.
TEST(Catalogue, HoldsAtLeastTheCommonSentences) {
  for (const char* formatter : {"DBT", "DPT", "DBS", "MTW", "VHW", "VLW", "MWV", "MWD", "VWR", "VWT", "HDG", "HDM",
                                "HDT", "RSA", "RPM", "XDR", "MDA", "RMC", "RMB", "GGA", "GLL", "VTG", "ZDA", "XTE",
                                "APB", "BWC"}) {
    // The talker is II for all of them, though the cases above use others, such as GP for GGA: a
    // layout is found by the sentence type, whoever sends it.
    EXPECT_NE(findLayout(std::string("II") + formatter), nullptr) << formatter;
  }
}

// The empty field in the middle keeps its line, so the 3 after it stays at comma count 3 and does
// not move up to 2.
TEST(FieldTable, ASentenceNotInTheCatalogueIsShownFieldByFieldWithoutMeanings) {
  const auto lines = linesOf({"$GPZZZ,1,,3"});
  // Fatal, as the lines are then read by index.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].definition, "GPZZZ 1");
  EXPECT_EQ(lines[1].definition, "GPZZZ 2");
  EXPECT_EQ(lines[1].value, "");
  EXPECT_EQ(lines[2].definition, "GPZZZ 3");
  for (const FieldLine& line : lines) EXPECT_EQ(line.meaning, "");
}

// XDR: groups of type, measurement, units, name; the measurement of group
// k is reached after 4k - 2 commas.
TEST(TransducerGroups, TwoGroupsAtCommaCounts2And6) {
  // By the formula, group 1 is at 4 x 1 - 2 = 2 and group 2 at 4 x 2 - 2 = 6. Eight fields give
  // two lines, each with the measurement as its value; type, units and name go into definition and
  // meaning.
  const auto lines = linesOf({"$IIXDR,C,19.5,C,AIR,P,1.0132,B,BARO"});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].definition, "IIXDR C 2");
  EXPECT_EQ(lines[0].value, "19.5");
  EXPECT_NE(lines[0].meaning.find("AIR"), std::string::npos);
  EXPECT_EQ(lines[1].definition, "IIXDR P 6");
  EXPECT_EQ(lines[1].value, "1.0132");
  EXPECT_NE(lines[1].meaning.find("pressure"), std::string::npos);
  EXPECT_NE(lines[1].meaning.find("bars"), std::string::npos);
}

// Two groups here have the same type letter, so only the comma count tells C 2 from C 6. The third
// group is at 4 x 3 - 2 = 10.
TEST(TransducerGroups, ThreeGroupsAtCommaCounts2And6And10) {
  const auto lines = linesOf({"$IIXDR,C,19.5,C,AIR,C,15.2,C,WATER,U,12.6,V,BATT"});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].definition, "IIXDR C 2");
  EXPECT_EQ(lines[0].value, "19.5");
  EXPECT_EQ(lines[1].definition, "IIXDR C 6");
  EXPECT_EQ(lines[1].value, "15.2");
  EXPECT_NE(lines[1].meaning.find("WATER"), std::string::npos);
  EXPECT_EQ(lines[2].definition, "IIXDR U 10");
  EXPECT_EQ(lines[2].value, "12.6");
  EXPECT_NE(lines[2].meaning.find("volts"), std::string::npos);
}

// A group of four empty fields is no transducer: the next group keeps its
// own comma count.
TEST(TransducerGroups, AnEmptyGroupGivesNoLine) {
  // The five commas after T1 enclose four empty fields, 5 to 8. P is then field 9 and its
  // measurement field 10, which is 4 x 3 - 2: the empty group still counts as a group.
  const auto lines = linesOf({"$IIXDR,C,12.3,C,T1,,,,,P,1.01,B,P1"});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].definition, "IIXDR C 2");
  EXPECT_EQ(lines[0].value, "12.3");
  EXPECT_EQ(lines[1].definition, "IIXDR P 10");
  EXPECT_EQ(lines[1].value, "1.01");
}

// Both transducers sit at comma count 2, so the place alone doesn't tell them apart. The third
// sentence updates BARO from 1.01 to 1.02 and leaves AIR alone. The lines come in the order of the
// table's keys, C before P, although BARO was heard first.
TEST(TransducerGroups, SentencesSentByTurnsKeepEachTransducer) {
  const auto lines = linesOf({"$IIXDR,P,1.01,B,BARO", "$IIXDR,C,19.5,C,AIR", "$IIXDR,P,1.02,B,BARO"});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].definition, "IIXDR C 2");
  EXPECT_EQ(lines[0].value, "19.5");
  EXPECT_EQ(lines[1].definition, "IIXDR P 2");
  EXPECT_EQ(lines[1].value, "1.02");
}

// Both groups keep a line, but with a refusal in place of a definition. The second has an empty
// type and name, yet it carries a measurement and units, so it is not passed over like a group of
// four empty fields.
TEST(TransducerGroups, ATypeLetterTheDialogueWouldChangeGetsNoDefinition) {
  const auto lines = linesOf({"$IIXDR,c,19.5,C,AIR,,1.0,B,"});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].definition, "");
  EXPECT_NE(lines[0].refusal.find("would store the transducer type as C"), std::string::npos);
  EXPECT_EQ(lines[1].definition, "");
  EXPECT_NE(lines[1].refusal.find("empty"), std::string::npos);
}

// One address each, in a sentence that gives a single line. reasonWord is a telling part of the
// refusal, so the rest of its wording may change.
struct AddressCase {
  const char* sentence;
  const char* definition;  // empty: none offered
  const char* reasonWord;
};

// An address beginning with P has 4 characters, any other has 5: PXYZ passes and PGRME does not.
// PHLV has the right length but is refused for another reason, as its values go by product code.
TEST(Definitions, OnlyAddressesTheDialogueStoresAsTheyStandGetThem) {
  const AddressCase cases[] = {
      {"$PXYZ,1", "PXYZ 1", ""},
      {"$YXXDR,C,1.0,C,", "YXXDR C 2", ""},
      // The dialogue takes blanks and '#' inside an address; a plan line
      // quotes what would not stand as it is.
      {"$GP GA,1", "\"GP GA\" 1", ""},
      {"$GP#GA,1", "GP#GA 1", ""},
      {"$PGRME,1", "", "address field PGRME is not 4 characters long"},
      {"$GPGG,1", "", "address field GPGG is not 5 characters long"},
      {"$GPGGAA,1", "", "address field GPGGAA is not 5"},
      {"$PHLV,1", "", "product code"},
      {"$gpgga,1", "", "the dialogue would store the address as GPGGA"},
      // The quotes keep the blank at the end, as the display must see it.
      {"$GPGG ,1", "\"GPGG \" 1", ""},
  };
  for (const AddressCase& c : cases) {
    // The loop runs all addresses in one test, so a failure needs the sentence to say which one it
    // was.
    SCOPED_TRACE(c.sentence);
    const FieldTable table = tableOf({c.sentence});
    ASSERT_EQ(table.entries().size(), 1u);
    // A reference into the table, which therefore has to be a named local that outlives it.
    const AddressEntry& entry = table.entries().begin()->second;
    const auto lines = fieldLines(entry);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].definition, c.definition);
    EXPECT_NE(addressRefusal(entry.address).find(c.reasonWord), std::string::npos) << addressRefusal(entry.address);
  }
}

TEST(Definitions, CommaCount207IsTheLastOffered) {
  std::string sentence = "$GPZZZ";
  // Field n holds the number n, so a line's value shows which field it came from. lines[206] is
  // field 207, the last with a definition; field 208 keeps its value and gets a refusal.
  for (int i = 1; i <= 208; ++i) sentence += "," + std::to_string(i);
  const auto lines = linesOf({sentence});
  ASSERT_EQ(lines.size(), 208u);
  EXPECT_EQ(lines[206].definition, "GPZZZ 207");
  EXPECT_EQ(lines[206].value, "207");
  EXPECT_EQ(lines[207].definition, "");
  EXPECT_EQ(lines[207].value, "208");
  EXPECT_NE(lines[207].refusal.find("comma count 208 is more than 207"), std::string::npos);
}

// seen counts all three sentences, the wrong one among them. A sentence without any checksum is
// not a wrong one, so the first already gives values that stand and the entry is not unchecked.
TEST(Checksums, AWrongOneNeitherReplacesValuesThatCheckedOutNorGoesUncounted) {
  const FieldTable table = tableOf({"$IIMTW,12.0,C", "$IIMTW,99.0,C*00", "$IIMTW,12.5,C"});
  const AddressEntry& entry = table.entries().at("IIMTW");
  EXPECT_EQ(entry.seen, 3);
  EXPECT_EQ(entry.checksumsWrong, 1);
  EXPECT_FALSE(entry.unchecked);
  EXPECT_EQ(fieldLines(entry)[0].value, "12.5");

  // Looked at straight after the wrong sentence: in the table above, the third sentence would have
  // covered up a 99.0 taken over by mistake.
  const FieldTable afterGood = tableOf({"$IIMTW,12.0,C", "$IIMTW,99.0,C*00"});
  EXPECT_EQ(fieldLines(afterGood.entries().at("IIMTW"))[0].value, "12.0");
}

// Until a right one comes, a doubtful value is shown rather than none, and unchecked marks it as
// such.
TEST(Checksums, OnlyWrongOnesSoFarAreShownAsUncheckedUntilARightOneComes) {
  const FieldTable wrongOnly = tableOf({"$IIXDR,C,99.0,C,AIR*00"});
  const AddressEntry& entry = wrongOnly.entries().at("IIXDR");
  EXPECT_TRUE(entry.unchecked);
  EXPECT_EQ(fieldLines(entry)[0].value, "99.0");

  // XDR shows what a plain sentence would hide: its transducers add up by key, so BARO would not
  // overwrite AIR. The first right sentence has to drop what the wrong one left, and one line
  // remains.
  const FieldTable thenRight = tableOf({"$IIXDR,C,99.0,C,AIR*00", "$IIXDR,P,1.01,B,BARO"});
  const AddressEntry& mended = thenRight.entries().at("IIXDR");
  EXPECT_FALSE(mended.unchecked);
  const auto lines = fieldLines(mended);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].definition, "IIXDR P 2");
}

// A line without the checksum its address's sentences carry was cut short
// on the way (a capture started mid-sentence, a byte lost): counted, and
// the values that checked out stay. Where an address sends no checksum, its
// lines are its data.
TEST(Checksums, ALineWithoutTheChecksumItsAddressCarriesIsCutShortNotData) {
  // The second line would put "12." in field 1 and leave no others. It goes into cutShort and not
  // into seen, unlike a sentence with a wrong checksum, which counts in both seen and
  // checksumsWrong.
  const FieldTable table = tableOf({withChecksum("SDDBT,40.4,f,12.3,M,6.7,F"), "$SDDBT,12."});
  const AddressEntry& depth = table.entries().at("SDDBT");
  EXPECT_EQ(depth.cutShort, 1);
  EXPECT_EQ(depth.seen, 1);
  const auto lines = fieldLines(depth);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2].value, "12.3");
  EXPECT_EQ(lines[3].value, "M");

  // The counterpart: no sentence of this address has carried a checksum, so the second is plain
  // data and its 12.5 replaces 12.3.
  const FieldTable never = tableOf({"$SDDBT,40.4,f,12.3,M,6.7,F", "$SDDBT,41.0,f,12.5,M,6.8,F"});
  EXPECT_EQ(never.entries().at("SDDBT").cutShort, 0);
  EXPECT_EQ(fieldLines(never.entries().at("SDDBT"))[2].value, "12.5");
}

// A day's capture of noise that makes ever new addresses: the table keeps
// the first ones apart and counts the rest, so its memory stays flat.
TEST(FieldTable, KeepsTheFirstThousandAddressesAndCountsTheSentencesOfTheRest) {
  FieldTable table;
  SentenceReader reader;
  // Starting from 100000 keeps the numbers at six digits and the addresses distinct, Q100000 to
  // Q101199. The first 1000 end at Q100999; the 200 from Q101000 on are only counted.
  for (int i = 0; i < 1200; ++i) reader.feed("$Q" + std::to_string(100000 + i) + ",1\r\n");
  // Comes when the table is full: an address it already holds is still updated, so seen reaches 2
  // and otherSentences stays at 200.
  reader.feed("$Q100000,2\r\n");
  for (const ReadSentence& sentence : reader.take()) table.add(sentence, 1.0);
  EXPECT_EQ(table.entries().size(), 1000u);
  EXPECT_EQ(table.otherSentences(), 200);
  EXPECT_EQ(table.entries().at("Q100000").seen, 2);
  EXPECT_FALSE(table.entries().contains("Q101000"));

  // An XDR talker naming ever new transducers, the same way.
  std::vector<std::string> groups;
  // Same comma count and type each time, so the name alone makes a new transducer. T0 comes once
  // more after the limit is reached and must still take its new value, 2.0.
  for (int i = 0; i < 150; ++i) groups.push_back("$IIXDR,C,1.0,C,T" + std::to_string(i));
  groups.push_back("$IIXDR,C,2.0,C,T0");
  const FieldTable transducers = tableOf(groups);
  const AddressEntry& entry = transducers.entries().at("IIXDR");
  EXPECT_EQ(entry.transducers.size(), FieldTable::mostTransducers);
  // The key is comma count, type letter and name, in that order.
  EXPECT_EQ(entry.transducers.at(TransducerKey{2, "C", "T0"}).measurement, "2.0");
}

// seen is kept for each address, but the line number runs over the whole input: the second SDDBT
// is the third line, with IIMTW between them, and tableOf gave it time 3.
TEST(FieldTable, CountsAndLastSeenByAddress) {
  const FieldTable table = tableOf({"$SDDBT,1,f,,,,", "$IIMTW,12.0,C", "$SDDBT,2,f,,,,"});
  const AddressEntry& depth = table.entries().at("SDDBT");
  EXPECT_EQ(depth.seen, 2);
  EXPECT_EQ(depth.lastSeenLine, 3);
  EXPECT_EQ(depth.lastSeenTime, 3);
  EXPECT_EQ(table.entries().at("IIMTW").seen, 1);
}

}  // namespace
}  // namespace kz417
