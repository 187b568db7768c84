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

TEST(PlanText, EncodingsAndLineEndsOfEditors) {
  const std::string planError = "plan.txt: the file is in UTF-16 (Notepad calls it \"Unicode\"): save it as UTF-8 or ANSI and give it again";
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> lines;  // written back, in UTF-8
    std::string refusal;
  } cases[] = {
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" "3 INBOD 1\r\n5 IIXDR C 2\r\n", {"3 INBOD 1", "5 IIXDR C 2"}, ""},
      {"a byte-order mark before a comment", "\xEF\xBB\xBF# boat 1\n3 INBOD 1", {"3 INBOD 1"}, ""},
      {"CR alone ends a line", "3 INBOD 1\r# comment\r5 IIXDR C 2\r", {"3 INBOD 1", "5 IIXDR C 2"}, ""},
      {"CR LF then CR", "3 INBOD 1\r\n\r5 IIXDR C 2", {"3 INBOD 1", "5 IIXDR C 2"}, ""},
      {"UTF-16 LE", std::string("\xFF\xFE" "3\0 \0I\0N\0B\0O\0D\0 \0" "1\0", 20), {}, planError},
      {"UTF-16 BE", std::string("\xFE\xFF\0" "3\0 \0I\0N\0B\0O\0D\0 \0" "1", 20), {}, planError},
      {"UTF-16 LE without a mark", std::string("3\0 \0I\0N\0B\0O\0D\0 \0" "1\0", 18), {}, planError},
      // Beyond ASCII: UTF-8, or ANSI when the line is no UTF-8; characters
      // without a code page 437 code matter only outside comments.
      {"UTF-8 beyond ASCII", "# \u00DCberfahrt \U0001F6A4\n3 \u00C9NBOD 1\n", {"3 \u00C9NBOD 1"}, ""},
      {"ANSI beyond ASCII", "# \xDC" "berfahrt\r\n3 \xC9NBOD 1\r\n", {"3 \u00C9NBOD 1"}, ""},
      {"a character without a code", "3 INBOD 1\n4 I\u20ACMTW 2\n", {},
       "plan.txt:2: address field I\u20ACMTW holds \u20AC (U+20AC), which code page 437, the display's characters, has no "
       "code for"},
      {"NUL", std::string("3 INBOD 1\n4 II\0TW 2\n", 20), {},
       "plan.txt:2: address field holds the control character U+0000, which no key types"},
      // A laptop that lost power mid-append leaves the file's length written
      // and its last block zeros: nothing was written there.
      {"NUL bytes at the end", "3 INBOD 1\n" + std::string(4096, '\0'), {"3 INBOD 1"}, ""},
      {"NUL bytes after a line without its end", "3 INBOD 1\r\n5 IIXDR C 2" + std::string(512, '\0'),
       {"3 INBOD 1", "5 IIXDR C 2"}, ""},
      {"NUL bytes before the end", "3 INBOD 1\n4 II" + std::string(3, '\0') + "MTW 2\n" + std::string(16, '\0'), {},
       "plan.txt:2: address field holds the control character U+0000, which no key types"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DefinitionList list = readPlanText(c.text, "plan.txt");
    EXPECT_EQ(list.refusal, c.refusal);
    EXPECT_EQ(linesOf(list), c.lines);
  }
  // The keyboard's code for \u00C9 goes to the display, from either encoding.
  EXPECT_EQ(readPlanText("3 \u00C9NBOD 1", "plan.txt").definitions.at(0).address, "\x90NBOD");
  EXPECT_EQ(readPlanText("3 \xC9NBOD 1", "plan.txt").definitions.at(0).address, "\x90NBOD");
}

TEST(PlanText, ARecordStoresTheLastDefinitionEachLocationTook) {
  const std::string good = "# 2026-12-25T11:02:20+01:00  /dev/ttyUSB0  good\n";
  const std::string sent = "# 2026-12-25T11:02:20+01:00  /dev/ttyUSB0  sent, not confirmed\n";
  const std::string again =
      "plan.txt:3: memory location 3 is defined already at plan.txt:1; the second definition would replace the first";
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
    std::string refusal;
  } cases[] = {
      {"two runs of --send", "3 INBOD 1\n" + sent + "3 SDDBT 3\n" + sent, {"3 SDDBT 3"}, ""},
      {"stored, another, stored again", "3 INBOD 1\n" + good + "5 IIMTW 2\n" + good + "3 SDDBT 3\n" + good,
       {"5 IIMTW 2", "3 SDDBT 3"}, ""},
      {"a retry that was not good stays out", "3 INBOD 1\n" + good + "# 3 SDDBT 3\n# ?  /dev/ttyS0  not good\n",
       {"3 INBOD 1"}, ""},
      {"saved by Notepad", "3 INBOD 1\r\n# 2026-12-25T11:02:20Z  COM3  good\r\n3 SDDBT 3\r\n# ?  COM3  stopped: x  y\r\n",
       {"3 SDDBT 3"}, ""},
      // An entry stands over a line by hand before it: the record says the
      // display took it later (an entry whose comment a crash cut off).
      {"an entry after a line by hand", "3 INBOD 1\n# 2026-12-25T11:0\n3 SDDBT 3\n" + good, {"3 SDDBT 3"}, ""},
      // Written by hand, a second definition stays refused, both lines named.
      {"by hand after an entry", "3 INBOD 1\n" + good + "3 SDDBT 3\n", {}, again},
      {"the outcome not right after it", "3 INBOD 1\n" + good + "3 SDDBT 3\n\n" + good, {}, again},
      {"a comment that is no outcome", "3 INBOD 1\n" + good + "3 SDDBT 3\n# checked  by Ann  good\n", {}, again},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DefinitionList list = readPlanText(c.text, "plan.txt");
    EXPECT_EQ(list.refusal, c.refusal);
    EXPECT_EQ(linesOf(list), c.lines);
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

      // A carriage return would end the comment for an editor that reads CR
      // alone as a line end, and the plan reader does.
      {"3 INBOD 1", {DownloadOutcome::Kind::Stopped, "gone\r(unplugged)\r\n"},
       "# 3 INBOD 1\n# 2026-12-24T01:15:00+01:00  /dev/ttyUSB0  stopped: gone (unplugged)  \n"},
      // A field that begins with "#" stays a field, not a comment.
      {"2 \"#GPGA\" 1", {DownloadOutcome::Kind::Good, {}},
       "2 \"#GPGA\" 1\n# 2026-12-24T01:15:00+01:00  /dev/ttyUSB0  good\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(recordEntry(definitionOf(c.line), "2026-12-24T01:15:00+01:00", "/dev/ttyUSB0", c.outcome), c.entry);
}

// An entry's comment is known by its stamp, in any zone; a line that only
// looks like one leaves the definition above it written by hand.
TEST(RecordEntry, TheStampMakesTheCommentAnEntrys) {
  const struct {
    const char* stamp;
    bool entry;
  } cases[] = {
      {"2026-12-24T09:14:03+01:00", true},
      {"2026-12-24T09:14:03-05:00", true},  // west of UTC, as under TZ=America/New_York
      {"2026-12-24T09:14:03Z", true},
      {"?", true},  // the clock could not say
      {"2026-12-24T09:14:03", false},
      {"2026-12-24T09:14:03+0100", false},
      {"2026-12-24 09:14:03+01:00", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stamp);
    const std::string text = "3 INBOD 1\n# 2026-12-24T09:00:00+01:00  COM1 (/dev/ttyS0)  good\n"
                             "3 INBOD 2\n# " + std::string(c.stamp) + "  COM1 (/dev/ttyS0)  good\n";
    const DefinitionList list = readPlanText(text, "rec.txt");
    if (c.entry) {
      EXPECT_EQ(list.refusal, "");
      ASSERT_EQ(list.definitions.size(), 1u);
      EXPECT_EQ(definitionLine(list.definitions[0]), "3 INBOD 2");
    } else {
      EXPECT_TRUE(list.refusal.starts_with("rec.txt:3: memory location 3 is defined already")) << list.refusal;
    }
  }
}

// Where an entry was cut short: the start of its comment (the last line, or
// one marked so by the entry after it) leaves its definition out, and the
// lines marked as cut short are left out; each is told.
TEST(DefinitionList, ARecordsLinesCutShortAreLeftOutAndTold) {
  const std::string good = "# 2026-12-24T09:00:00+01:00  COM1 (/dev/ttyS0)  good\n";
  const std::string mark(cutShortMark);
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> plan;
    std::vector<std::string> notes;
  } cases[] = {
      {"an entry cut in its comment, last", "3 INBOD 1\n" + good + "3 INBOD 2\n# 2026-12-24T09:1", {"3 INBOD 1"},
       {"rec.txt:3: left out, an entry cut short in its comment: 3 INBOD 2"}},
      {"the same, marked by the next entry", "3 INBOD 1\n" + good + "3 INBOD 2\n# 2026-12-24T09:1" + mark + "\n5 SDDBT 3\n" + good,
       {"3 INBOD 1", "5 SDDBT 3"}, {"rec.txt:3: left out, an entry cut short in its comment: 3 INBOD 2"}},
      {"cut right behind its definition's line end", "3 INBOD 1\n" + good + "3 INBOD 2\n#", {"3 INBOD 1"},
       {"rec.txt:3: left out, an entry cut short in its comment: 3 INBOD 2"}},
      {"a definition cut short, behind a #", "# 3 INB" + mark + "\n4 IIMTW 2\n" + good, {"4 IIMTW 2"},
       {"rec.txt:1: left out, a line cut short: 3 INB"}},
      // Anywhere but last and unmarked, a comment is the person's.
      {"a comment like a stamp, not last", "3 INBOD 1\n# 2026\n", {"3 INBOD 1"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DefinitionList list = readPlanText(c.text, "rec.txt");
    EXPECT_EQ(list.refusal, "");
    std::vector<std::string> lines;
    for (const auto& definition : list.definitions) lines.push_back(definitionLine(definition));
    EXPECT_EQ(lines, c.plan);
    EXPECT_EQ(list.notes, c.notes);
  }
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
