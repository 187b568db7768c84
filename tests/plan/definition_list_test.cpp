#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plan/definition_list.h"
#include "download/download_record.h"
#include "plan/frame_listing.h"
#include "sentence/definition_line.h"

namespace kz417 {
namespace {

std::vector<std::string> linesOf(const DefinitionList& list) {
  std::vector<std::string> lines;
  for (const auto& definition : list.definitions) lines.push_back(definitionLine(definition));
  return lines;
}

TEST(PlanText, DefinitionsInOrderPastCommentsAndBlankLines) {
  const DefinitionList list = readPlanText(
      "# the boat's instruments\n"
      "3 inbod 1\n"
      "\n"
      "   \t\n"
      "5 IIXDR c 2   # water temperature\r\n"
      "6 phlv 6\n"
      "# 7 IIMTW 2   a download that was not stored\n"
      "1 IIMTW 2",  // no line end at the end of the file
      "plan.txt");
  EXPECT_EQ(list.refusal, "");
  EXPECT_EQ(linesOf(list), (std::vector<std::string>{"3 INBOD 1", "5 IIXDR C 2", "6 PHLV 6", "1 IIMTW 2"}));
}

TEST(PlanText, RefusalsNameTheFileTheLineAndWhy) {
  const struct {
    const char* text;
    const char* refusal;
  } cases[] = {
      {"# fleet\n3 INBOD 1\n\n11 INBOD 1\n", "plan.txt:4: memory location 11 is not 1 to 10"},
      {"3 INBOD 1\n4 INBOD 208\n", "plan.txt:2: comma count 208 is more than 207, the most the display can receive"},
      {"3 INBOD 1\n# a comment\n3 IIMTW 2\n",
       "plan.txt:3: memory location 3 is defined already at plan.txt:1; the second definition would replace the first"},
      // The same definition twice is a second definition all the same.
      {"2 INBOD 1\n2 INBOD 1\n",
       "plan.txt:2: memory location 2 is defined already at plan.txt:1; the second definition would replace the first"},
      {"3 IIXDR 2\n", "plan.txt:1: comma count missing: SLOT ADDRESS TRANSDUCER COMMAS"},
  };
  for (const auto& c : cases) {
    const DefinitionList list = readPlanText(c.text, "plan.txt");
    EXPECT_EQ(list.refusal, c.refusal) << c.text;
    EXPECT_TRUE(list.definitions.empty()) << c.text;
  }
}

TEST(PlanText, SendDefinitionsAreJudgedAlike) {
  const DefinitionList list =
      readDefinitions({{"--send '3 INBOD 1'", "3 INBOD 1"}, {"--send '3 PHLV 6'", "3 PHLV 6"}});
  EXPECT_EQ(list.refusal,
            "--send '3 PHLV 6': memory location 3 is defined already at --send '3 INBOD 1'; the second definition "
            "would replace the first");
}

SentenceDefinition definitionOf(const char* line) { return *readDefinitionLine(line).value; }

TEST(RecordEntry, TheLineThenTimeDeviceAndOutcome) {
  const struct {
    const char* line;
    DownloadOutcome outcome;
    const char* entry;
  } cases[] = {
      {"3 INBOD 1", {DownloadOutcome::Kind::Good, {}}, "3 INBOD 1\n# 2026-12-24T01:15:00+01:00  /dev/ttyUSB0  good\n"},
      {"5 IIXDR C 2", {DownloadOutcome::Kind::SentNotConfirmed, {}},
       "5 IIXDR C 2\n# 2026-12-24T01:15:00+01:00  /dev/ttyUSB0  sent, not confirmed\n"},
      // Not stored by the display: the definition stays out of the plan.
      {"6 PHLV 6", {DownloadOutcome::Kind::NotGood, {}}, "# 6 PHLV 6\n# 2026-12-24T01:15:00+01:00  /dev/ttyUSB0  not good\n"},
      {"3 INBOD 1", {DownloadOutcome::Kind::Stopped, "the serial device /dev/ttyUSB0 went away\n(unplugged)"},
       "# 3 INBOD 1\n# 2026-12-24T01:15:00+01:00  /dev/ttyUSB0  stopped: the serial device /dev/ttyUSB0 went away "
       "(unplugged)\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(recordEntry(definitionOf(c.line), "2026-12-24T01:15:00+01:00", "/dev/ttyUSB0", c.outcome), c.entry);
}

TEST(RecordEntry, ARecordReadsBackAsThePlanOfWhatTheDisplayStored) {
  // One boat: slot 3 not good, tried again and good; slot 5 stopped and
  // never stored; slot 6 good; slot 1 sent from a script.
  const std::string time = "2026-12-24T01:15:00-05:00";
  std::string record;
  record += recordEntry(definitionOf("3 INBOD 1"), time, "/dev/ttyS0", {DownloadOutcome::Kind::NotGood, {}});
  record += recordEntry(definitionOf("3 INBOD 1"), time, "/dev/ttyS0", {DownloadOutcome::Kind::Good, {}});
  record += recordEntry(definitionOf("5 IIXDR C 2"), time, "/dev/ttyS0", {DownloadOutcome::Kind::Stopped, "gone"});
  record += recordEntry(definitionOf("6 PHLV 6"), time, "/dev/ttyS0", {DownloadOutcome::Kind::Good, {}});
  record += recordEntry(definitionOf("1 IIMTW 2"), time, "/dev/ttyS0", {DownloadOutcome::Kind::SentNotConfirmed, {}});
  const DefinitionList plan = readPlanText(record, "boat1.txt");
  EXPECT_EQ(plan.refusal, "");
  EXPECT_EQ(linesOf(plan), (std::vector<std::string>{"3 INBOD 1", "6 PHLV 6", "1 IIMTW 2"}));
}

// The ten frames written here from the frame table: "$", the slot
// character, the seven payload values, the check byte (XOR of the payload)
// in frame 1 and check XOR ((slot - 1) * 4 + 24) in frames 2 to 10.
std::string expectedListing(const std::string& line, int slot, std::vector<int> payload) {
  int check = 0;
  for (int value : payload) check ^= value;
  std::string listing = line + "\n";
  for (int frame = 1; frame <= 10; ++frame) {
    std::vector<int> bytes{0x24, '0' + slot - 1};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    bytes.push_back(frame == 1 ? check : check ^ ((slot - 1) * 4 + 24));
    char hex[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
      listing += (i ? " " : "") + std::string(hex);
    }
    listing += "  frame " + std::to_string(frame) + "\n";
  }
  return listing;
}

TEST(FrameListing, TheLineThenTenFramesInHexadecimal) {
  EXPECT_EQ(frameListing(definitionOf("1 inbod 1")), expectedListing("1 INBOD 1", 1, {73, 78, 66, 79, 68, 1, 49}));
  EXPECT_EQ(frameListing(definitionOf("10 IIXDR c 2")),
            expectedListing("10 IIXDR C 2", 10, {73, 73, 88, 68, 82, 67, 50}));
  EXPECT_EQ(frameListing(definitionOf("4 PXYZ 207")), expectedListing("4 PXYZ 207", 4, {80, 88, 89, 90, 207, 207, 255}));
  EXPECT_EQ(frameListing(definitionOf("6 PHLV 5")), expectedListing("6 PHLV 5", 6, {80, 72, 76, 86, 27, 4, 117}));
}

}  // namespace
}  // namespace kz417
