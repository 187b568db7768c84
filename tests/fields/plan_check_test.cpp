// A plan held against a recorded bus: each planned memory location with the
// value the display will find, or why it will find none.
#include "fields/plan_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plan/definition_list.h"
#include "support/sentence_checksum.h"

namespace kz417 {
namespace {

using testing::withChecksum;

FieldTable tableOf(const std::string& bytes, ReaderCounts& counts) {
  SentenceReader reader;
  FieldTable table;
  reader.feed(bytes);
  for (const ReadSentence& sentence : reader.take()) table.add(sentence, 1.0);
  counts = reader.counts();
  return table;
}

// What a second adapter on the boat's bus picked up in ten seconds.
std::string boatBus() {
  return withChecksum("SDDBT,40.7,f,12.4,M,6.7,F") + "\r\n" + withChecksum("IIXDR,C,19.5,C,AIR,P,1.0132,B,BARO") +
         "\r\n" + withChecksum("WIMWV,045,R,10.2,N,A") + "\r\n" + "$IIMTW,12.0,C*00\r\n" + "$IIMTW,12.1,C*01\r\n" +
         withChecksum("IIVHW,,T,,M,5.2,N,,K") + "\r\n" + "!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26\r\n" +
         withChecksum("PHLV,1,2,3") + "\r\n" + withChecksum("YXXDR,U,12.6,V,BATT1") + "\r\n" +
         withChecksum("YXXDR,U,12.4,V,BATT2") + "\r\n" + withChecksum("PGRME,15.0,M,45.0,M,25.0,M") + "\r\n" +
         withChecksum("PGRMZ,93,f,3") + "\r\n" + withChecksum("PHLXA,1") + "\r\n";
}

PlanView tenSecondsOnADevice() { return PlanView{"boat.txt", "/dev/ttyUSB1", true, 10.0}; }

// The plan's text as kz417-download --plan reads it.
std::vector<SentenceDefinition> planOf(const std::string& text) {
  DefinitionList list = readPlanText(text, "boat.txt");
  EXPECT_EQ(list.refusal, "");
  return list.definitions;
}

struct PlanCase {
  const char* name;
  const char* planned;
  std::vector<std::string> shown;  // the lines after the two comments on top
  bool hasValue;
};

void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.name; }

const PlanCase planCases[] = {
    {"Found", "3 SDDBT 3", {"3 SDDBT 3       # 12.4        depth, metres"}, true},
    {"FoundInAnXdrGroup", "5 IIXDR C 2",
     {"5 IIXDR C 2     # 19.5        temperature, degrees Celsius (C), transducer AIR"}, true},
    {"SentenceAbsent", "7 GPXYZ 1", {"7 GPXYZ 1       # not on this bus: no GPXYZ sentence seen in 10.0 s"}, false},
    // Another talker sends the sentence: the likely slip is named.
    {"SentenceFromAnotherTalker", "4 IIDBT 3",
     {"4 IIDBT 3       # not on this bus: no IIDBT sentence seen in 10.0 s; the bus",
      "#                 has SDDBT"},
     false},
    {"CountBeyondTheLastField", "6 WIMWV 9", {"6 WIMWV 9       # not on this bus: WIMWV has 5 fields"}, false},
    {"CountAtTheLastField", "3 SDDBT 6", {"3 SDDBT 6       # F           F: fathoms"}, true},
    // A proprietary address is 4 characters; the bus's may be longer.
    {"AProprietaryAddressThatLongerOnesBeginWith", "4 PGRM 1",
     {"4 PGRM 1        # not on this bus: no PGRM sentence seen in 10.0 s; the bus has",
      "#                 PGRME and PGRMZ, which begin with PGRM"},
     false},
    {"AProprietaryAddressThatOneBeginsWith", "4 PHLX 1",
     {"4 PHLX 1        # not on this bus: no PHLX sentence seen in 10.0 s; the bus has",
      "#                 PHLXA, which begins with PHLX"},
     false},
    {"XdrTypeAbsent", "9 IIXDR U 2", {"9 IIXDR U 2     # not on this bus: IIXDR carries C and P, no U"}, false},
    {"XdrTypeAtAnotherCount", "9 IIXDR P 2",
     {"9 IIXDR P 2     # not on this bus: IIXDR carries P at comma count 6, not 2"}, false},
    // Two batteries in one place by turns: the display shows each by turns.
    {"XdrTransducersByTurns", "2 YXXDR U 2",
     {"2 YXXDR U 2     # 12.4        voltage, volts (V), transducer BATT2; by turns:",
      "#                 BATT1 and BATT2"},
     true},
    {"WrongChecksumsOnly", "2 IIMTW 1", {"2 IIMTW 1       # no value: IIMTW came 2 times, each with a wrong checksum"},
     false},
    {"AnEmptyField", "1 IIVHW 1", {"1 IIVHW 1       # (empty)     heading, degrees true"}, false},
    {"EncapsulatedSentence", "1 AIVDM 5",
     {"1 AIVDM 5       # an encapsulated sentence (!AIVDM): its data come packed in",
      "#                 six-bit characters, not as values the display can show"},
     false},
    {"TheDisplaysOwnSentence", "8 PHLV 6", {"8 PHLV 6        # the display's own sentence: not judged here"}, true},
    // A record is a plan: location 3 took SDDBT 1, then SDDBT 3, and holds
    // the later; the XDR download it did not take stays behind '#'.
    {"ARecordWithALocationStoredTwice",
     "3 SDDBT 1\n# 2026-12-24T09:14:03+01:00  /dev/ttyUSB0  good\n"
     "# 5 IIXDR U 2\n# 2026-12-24T09:15:40+01:00  /dev/ttyUSB0  not good\n"
     "3 SDDBT 3\n# 2026-12-24T09:16:52+01:00  /dev/ttyUSB0  good\n",
     {"3 SDDBT 3       # 12.4        depth, metres"},
     true},
};

class PlannedLocation : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlannedLocation, ShowsItsValueOrWhyThereIsNone) {
  const PlanCase& c = GetParam();
  ReaderCounts counts;
  const FieldTable table = tableOf(boatBus(), counts);
  const PlanCheck check = checkPlan(planOf(c.planned), table, counts, tenSecondsOnADevice());
  ASSERT_GE(check.lines.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(check.lines.begin() + 2, check.lines.end()), c.shown);
  EXPECT_EQ(check.everyValue, c.hasValue);
}

INSTANTIATE_TEST_SUITE_P(Plans, PlannedLocation, ::testing::ValuesIn(planCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlanCheck, LocationsInTheirOrderUnderTheSourceAndTheVerdict) {
  ReaderCounts counts;
  const FieldTable table = tableOf(boatBus(), counts);
  const PlanCheck check = checkPlan(planOf("# the first boat\n6 WIMWV 3\n3 SDDBT 3\r\n10 PHLV 6\n1 IIMTW 1\n"), table, counts,
                                    tenSecondsOnADevice());
  EXPECT_EQ(check.lines, (std::vector<std::string>{
                             "# boat.txt on /dev/ttyUSB1: 13 sentences",
                             "# 1 of the 3 locations judged has no value: the display shows nothing there",
                             "1 IIMTW 1       # no value: IIMTW came 2 times, each with a wrong checksum",
                             "3 SDDBT 3       # 12.4        depth, metres",
                             "6 WIMWV 3       # 10.2        wind speed",
                             "10 PHLV 6       # the display's own sentence: not judged here",
                         }));
  EXPECT_FALSE(check.everyValue);
  const PlanCheck good = checkPlan(planOf("6 WIMWV 3\n3 SDDBT 3\n10 PHLV 6\n"), table, counts, tenSecondsOnADevice());
  EXPECT_EQ(good.lines[1], "# every one of the 2 locations judged has a value");
  EXPECT_TRUE(good.everyValue);
  const PlanCheck one = checkPlan(planOf("6 WIMWV 9\n"), table, counts, tenSecondsOnADevice());
  EXPECT_EQ(one.lines[1], "# the 1 location judged has no value: the display shows nothing there");
  const PlanCheck oneGood = checkPlan(planOf("6 WIMWV 3\n"), table, counts, tenSecondsOnADevice());
  EXPECT_EQ(oneGood.lines[1], "# the location judged has a value");
}

// A value with a wrong checksum may be damaged, and the display passes it
// over: only a right (or no) checksum gives a location its value.
TEST(PlanCheck, AWrongChecksumNeverGivesAValue) {
  ReaderCounts counts;
  const FieldTable table = tableOf(withChecksum("IIMTW,11.0,C") + "\r\n$IIMTW,12.0,C*00\r\n", counts);
  const PlanCheck check = checkPlan(planOf("2 IIMTW 1\n"), table, counts, tenSecondsOnADevice());
  EXPECT_EQ(check.lines.back(), "2 IIMTW 1       # 11.0        water temperature");
}

// What the program keeps of a busy bus for the check: what an answer above
// may name.
TEST(PlanCheck, ConcernsThePlannedAddressesOtherTalkersAndLongerAddresses) {
  const auto plan = planOf("3 SDDBT 3\n4 PGRM 1\n");
  for (const char* kept : {"SDDBT", "IIDBT", "PGRM", "PGRME", "PGRMZ"}) EXPECT_TRUE(concernsPlan(plan, kept)) << kept;
  for (const char* left : {"SDDPT", "PGRN", "PGR", "GPRMC"}) EXPECT_FALSE(concernsPlan(plan, left)) << left;
}

TEST(PlanCheck, ARecordingIsNamedWhereADeviceIsTimed) {
  ReaderCounts counts;
  const FieldTable table = tableOf(boatBus(), counts);
  const PlanCheck check = checkPlan(planOf("7 GPXYZ 1\n"), table, counts, PlanView{"boat.txt", "bus.nmea", false, 0});
  EXPECT_EQ(check.lines.back(), "7 GPXYZ 1       # not on this bus: no GPXYZ sentence in bus.nmea");
}

}  // namespace
}  // namespace kz417
