// The table as text: definition lines that a plan takes after a memory
// location, and '#' in front of everything else.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fields/table_text.h"
#include "support/sentence_checksum.h"
#include "sentence/definition_line.h"

namespace kz417 {
namespace {

std::vector<std::string> linesAfter(const std::string& bytes, const TableView& view) {
  SentenceReader reader;
  FieldTable table;
  reader.feed(bytes);
  for (const ReadSentence& sentence : reader.take()) table.add(sentence, 2.0);
  return tableLines(table, reader.counts(), view);
}

bool holds(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A line too wide for 80 columns, as the lines it is broken into, in a row.
bool holdsInARow(const std::vector<std::string>& lines, const std::vector<std::string>& broken) {
  return std::search(lines.begin(), lines.end(), broken.begin(), broken.end()) != lines.end();
}

std::string dump(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(TableText, FieldLinesBeginWithTheDefinitionThenValueAndMeaning) {
  const auto lines = linesAfter("$SDDBT,40.7,f,12.4,M,6.7,F\r\n$IIXDR,C,19.5,C,AIR,P,1.0132,B,BARO\r\n",
                                TableView{"depth.nmea", false, 0, {}});
  EXPECT_EQ(lines[0], "# depth.nmea: 2 sentences") << dump(lines);
  EXPECT_TRUE(holds(lines, "# SDDBT: 1 seen, 0 checksums wrong, last on line 1; depth below the transducer"))
      << dump(lines);
  EXPECT_TRUE(holds(lines, "SDDBT 3       # 12.4        depth, metres")) << dump(lines);
  EXPECT_TRUE(holds(lines, "SDDBT 4       # M           M: metres")) << dump(lines);
  EXPECT_TRUE(holds(lines, "IIXDR C 2     # 19.5        temperature, degrees Celsius (C), transducer AIR"))
      << dump(lines);
  EXPECT_TRUE(holds(lines, "IIXDR P 6     # 1.0132      pressure, bars (B), transducer BARO")) << dump(lines);
}

TEST(TableText, WhatNoDefinitionReachesIsACommentWithTheReason) {
  const auto lines = linesAfter("$PGRME,15.0,M\r\n$GPZZZ," + std::string(207, ',') + "x\r\n", TableView{"-", false, 0, {}});
  EXPECT_TRUE(holdsInARow(lines, {"# no definition: address field PGRME is not 4 characters long (one beginning",
                            "#   with P has 4)"}))
      << dump(lines);
  EXPECT_TRUE(holds(lines, "# PGRME 1       15.0")) << dump(lines);
  EXPECT_TRUE(holds(lines, "GPZZZ 207     # (empty)")) << dump(lines);
  EXPECT_TRUE(holdsInARow(lines, {"# GPZZZ 208     x           (no definition: comma count 208 is more than 207,",
                            "#               the most the display can receive)"}))
      << dump(lines);
  EXPECT_TRUE(holdsInARow(lines, {"# GPZZZ: 1 seen, 0 checksums wrong, 1 over 82 characters, last on line 2; not",
                            "#   in the catalogue"}))
      << dump(lines);
}

TEST(TableText, EveryLineIsADefinitionACommentOrEmpty) {
  const auto lines = linesAfter(
      "junk\r\n$PHLV,1,2\r\n$IIMTW,12.0,C*00\r\n$IIMWV,045,R,10.2,N,A\r\n$IIHDM,1$IIHDM,2,M\r\n$gpgga,1\r\n",
      TableView{"bus", true, 3.5, {}});
  EXPECT_EQ(lines[0], "# bus: 5 sentences; 1 cut short or damaged; 12 bytes skipped as noise") << dump(lines);
  EXPECT_TRUE(holdsInARow(lines, {"# no definition: the display's own sentence: its values are chosen by product",
                            "#   code (PHLV 1 to PHLV 12), not by commas"}))
      << dump(lines);
  EXPECT_TRUE(holds(lines, "# values from a sentence with a wrong checksum: none right so far")) << dump(lines);
  EXPECT_TRUE(holds(lines, "# IIMWV: 1 seen, 0 checksums wrong, last seen 1.5 s ago; wind angle and speed"))
      << dump(lines);
  for (const std::string& line : lines) {
    if (line.empty() || line.starts_with("# ")) continue;
    EXPECT_TRUE(line.starts_with("IIMTW ") || line.starts_with("IIMWV ") || line.starts_with("IIHDM ")) << line;
  }
}

// What the technician does with a line: a memory location in front, and
// into the plan. The plan's own reader takes it.
TEST(TableText, AFieldLineBehindAMemoryLocationIsALineOfAPlan) {
  const auto lines = linesAfter("$IIMWV,045,R,10.2,N,A\r\n$IIXDR,C,19.5,C,AIR,U,12.6,V,BATT\r\n$PXYZ,a#b,\"c\"\r\n",
                                TableView{"bus", false, 0, {}});
  struct Wanted {
    const char* prefix;
    const char* address;
    const char* type;
    int commaCount;
  };
  const Wanted wanted[] = {{"IIMWV 3 ", "IIMWV", "", 3},
                           {"IIXDR C 2 ", "IIXDR", "C", 2},
                           {"IIXDR U 6 ", "IIXDR", "U", 6},
                           {"PXYZ 1 ", "PXYZ", "", 1},
                           {"PXYZ 2 ", "PXYZ", "", 2}};
  for (const Wanted& w : wanted) {
    SCOPED_TRACE(w.prefix);
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(w.prefix); });
    ASSERT_NE(line, lines.end()) << dump(lines);
    const auto read = readDefinitionLine("5 " + *line);
    ASSERT_TRUE(read.value) << read.refusal;
    EXPECT_EQ(read.value->slot, 5);
    EXPECT_EQ(read.value->address, w.address);
    if (*w.type != '\0') {
      EXPECT_EQ(read.value->transducerType, w.type);
    }
    EXPECT_EQ(read.value->commaCount, w.commaCount);
  }
  std::size_t definitions = 0;
  for (const std::string& line : lines) {
    if (line.empty() || line.starts_with("#")) {
      EXPECT_TRUE(line.empty() || isBlankLine(line)) << line;
      continue;
    }
    ++definitions;
    EXPECT_TRUE(readDefinitionLine("5 " + line).value) << line;
  }
  EXPECT_EQ(definitions, 5u + 2u + 2u);
}

TEST(TableText, MoreNoiseThanSentencesAsksAfterTheBaudRate) {
  const std::string hint = "# more noise than sentences: is the baud rate right (--baud), and the wiring?";
  // 82 bytes of noise a sentence, for at least 4 sentences, is still a bus.
  const std::string sentence = "$IIHDM,1,M\r\n";
  const std::size_t fourSentences = 328;  // 4 x 82
  EXPECT_FALSE(holds(linesAfter(std::string(fourSentences, '~') + sentence, TableView{"bus", true, 0, {}}), hint));
  EXPECT_TRUE(holds(linesAfter(std::string(fourSentences + 1, '~') + sentence, TableView{"bus", true, 0, {}}), hint));
  std::string fiveSentences;
  for (int i = 0; i < 5; ++i) fiveSentences += std::string(82, '~') + sentence;
  EXPECT_FALSE(holds(linesAfter(fiveSentences, TableView{"bus", true, 0, {}}), hint));
  EXPECT_TRUE(holds(linesAfter(fiveSentences + "~", TableView{"bus", true, 0, {}}), hint));
}

// An AIS receiver's sentences begin with '!': their fields carry a payload
// packed in six-bit characters, which no definition makes the display show.
TEST(TableText, EncapsulatedSentencesAreCommentsThatSayWhy) {
  const auto lines = linesAfter("!AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0*26\r\n",
                                TableView{"bus", false, 0, {}});
  EXPECT_TRUE(holdsInARow(lines, {"# no definition: an encapsulated sentence (!AIVDM): its data come packed in",
                            "#   six-bit characters, not as values the display can show"}))
      << dump(lines);
  EXPECT_TRUE(holds(lines, "# AIVDM 5       13aEOK?P00PD2wVMdLDRhgvL289?")) << dump(lines);
  for (const std::string& line : lines) EXPECT_TRUE(line.empty() || line.starts_with("# ")) << line;
  // The same address in a plain sentence, the latest, offers its fields.
  const auto plain = linesAfter("!AIVDM,1,1\r\n$AIVDM,5,x\r\n", TableView{"bus", false, 0, {}});
  EXPECT_TRUE(holds(plain, "AIVDM 2       # x")) << dump(plain);
}

// The headings cut "course, spe" on an 80-column terminal, and a long value
// or reason ran off its edge. Every line now fits, in the same words: the
// rest of a long one goes on in comment lines, so that a line pasted into a
// plan is still read as its definition and the rest passed over.
TEST(TableText, EveryLineFitsEightyColumnsInTheSameWords) {
  const std::string longValue = "DESTINATION-WAYPOINT-NAME-LONGER-THAN-ANY-COLUMN-OF-THE-TABLE-" + std::string(10, 'X');
  const auto lines = linesAfter("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W\r\n"
                                "$IIXDR,C,19.5,C,AIRTEMPERATURE\r\n$GPBWC,1,2,3,4,5,6,7,8,9,10,11," + longValue + "\r\n",
                                TableView{"/dev/serial/by-id/usb-0403_6001_A12345-if00-port0", true, 100, {}});
  for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
  EXPECT_TRUE(holdsInARow(lines, {"# GPRMC: 1 seen, 0 checksums wrong, last seen 98.0 s ago; position, course,",
                            "#   speed and date"}))
      << dump(lines);
  EXPECT_TRUE(holdsInARow(lines, {"IIXDR C 2     # 19.5        temperature, degrees Celsius (C), transducer",
                            "#               AIRTEMPERATURE"}))
      << dump(lines);
  // A value with no blank to break at is cut at the last column.
  const std::string bwc12 = "GPBWC 12      # " + longValue;
  EXPECT_TRUE(holdsInARow(lines, {bwc12.substr(0, 79), "#               " + bwc12.substr(79) + "  waypoint name"}))
      << dump(lines);
  const auto read = readDefinitionLine("5 IIXDR C 2     # 19.5        temperature, degrees Celsius (C), transducer");
  ASSERT_TRUE(read.value) << read.refusal;
  EXPECT_EQ(read.value->transducerType, "C");
  EXPECT_EQ(read.value->commaCount, 2);
}

// An address of 83 characters, most of them blanks, came out as bare '#'
// lines, which a plan refuses, and as rows with the address over two lines.
// A long address is shown by its first and last ten characters.
TEST(TableText, ALongAddressIsShortenedOnItsLineNeverBroken) {
  const std::string address = std::string(60, ' ') + std::string(18, 'N') + "PGRME";
  const std::string shown = std::string(10, ' ') + "...NNNNNPGRME";
  const auto lines = linesAfter("!" + address + ",1,M\r\n", TableView{"bus", false, 0, {}});
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "# bus: 1 sentence",
                       "",
                       "# " + shown + ": 1 seen, 0 checksums wrong, 1 over 82 characters,",
                       "#   last on line 1; not in the catalogue",
                       "# no definition: an encapsulated sentence (!" + shown + "): its data",
                       "#   come packed in six-bit characters, not as values the display can show",
                       "# " + shown + " 1    1",
                       "# " + shown + " 2    M",
                   }))
      << dump(lines);
  // Up to 23 characters, an address is shown whole.
  const auto whole = linesAfter("$PQ" + std::string(21, 'X') + ",7\r\n", TableView{"bus", false, 0, {}});
  EXPECT_TRUE(holds(whole, "# PQ" + std::string(21, 'X') + " 1    7")) << dump(whole);
}

// However blanks fall in a line, its parts keep within the width, none is
// the mark alone, and its words come through in order.
TEST(TableText, FittingNeverLeavesABareMark) {
  const std::vector<std::string> shapes = {
      "# " + std::string(60, ' ') + std::string(30, 'N') + " end",
      "# " + std::string(100, ' ') + "word and more",
      "#" + std::string(78, ' ') + "x " + std::string(90, 'y'),
      "SDDBT 3       # " + std::string(70, ' ') + "value",
  };
  for (const std::string& shape : shapes) {
    std::vector<std::string> lines;
    appendFitted(lines, shape, valueColumn);
    std::string words;
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), lineWidth) << dump(lines);
      EXPECT_NE(line.find_first_not_of("# "), std::string::npos) << dump(lines);
      for (char byte : line.substr(1))
        if (byte != ' ') words += byte;
    }
    std::string wanted;
    for (char byte : shape.substr(1))
      if (byte != ' ') wanted += byte;
    EXPECT_EQ(words, wanted) << dump(lines);
  }
}

// kz417-fields DEVICE DBT MWV: only the sentences named, by address or by
// sentence type from any talker; the counts still count every sentence.
TEST(TableText, OnlyTheAddressesAndSentenceTypesNamed) {
  const auto lines = linesAfter("$SDDBT,40.7,f,12.4,M\r\n$IIDBT,1,f\r\n$WIMWV,045,R\r\n$IIMWV,1,R\r\n$GPGGA,1\r\n"
                                "$PXDBT,1\r\n",
                                TableView{"bus", false, 0, {"DBT", "WIMWV"}});
  EXPECT_EQ(lines[0], "# bus: 6 sentences; only DBT WIMWV shown") << dump(lines);
  std::vector<std::string> headings;
  for (const std::string& line : lines)
    if (line.starts_with("# ") && line.find(": ") == 7) headings.push_back(line.substr(2, 5));
  EXPECT_EQ(headings, (std::vector<std::string>{"IIDBT", "SDDBT", "WIMWV"})) << dump(lines);
}

// A word that names nothing on the bus (XDRR for XDR) is told, not left to
// an empty table.
TEST(TableText, SaysWhenNothingMatchedTheWordsNamed) {
  const std::string bus = "$SDDBT,40.7,f,12.4,M\r\n$IIXDR,C,19.5,C,AIR\r\n";
  SentenceReader reader;
  FieldTable table;
  reader.feed(bus);
  TableView view{"bus.nmea", false, 0, {"XDRR"}};
  for (const ReadSentence& sentence : reader.take())
    if (shownIn(view, sentence.address)) table.add(sentence, 2.0);
  EXPECT_EQ(tableLines(table, reader.counts(), view),
            (std::vector<std::string>{"# bus.nmea: 2 sentences; only XDRR shown",
                                      "# nothing matched XDRR: no sentence of this bus has that address (SDDBT) or",
                                      "#   sentence type (DBT)"}));
  // On a device, until one comes.
  view.showAge = true;
  view.only = {"XDRR", "GPXYZ"};
  EXPECT_EQ(tableLines(table, reader.counts(), view)[1],
            "# nothing has matched XDRR or GPXYZ yet: no sentence of this bus has that");
  // A word that matched: no such line.
  view.only = {"XDR"};
  for (const std::string& line : linesAfter(bus, view)) EXPECT_EQ(line.find("nothing"), std::string::npos) << line;
}

// What the table did not take as values, it says: lines cut short, and the
// addresses beyond those it keeps.
TEST(TableText, SaysWhatWasCutShortAndWhatWasNotKept) {
  std::string bytes = testing::withChecksum("SDDBT,40.4,f,12.3,M,6.7,F") + "\r\n$SDDBT,12.\r\n";
  for (int i = 0; i < 1000; ++i) bytes += "$Q" + std::to_string(100000 + i) + ",1\r\n";
  const auto lines = linesAfter(bytes, TableView{"bus.nmea", false, 0, {}});
  bool cutShortTold = false;
  for (const std::string& line : lines) cutShortTold |= line.starts_with("# SDDBT: 1 seen, 0 checksums wrong, 1 cut short");
  EXPECT_TRUE(cutShortTold) << dump(lines);
  EXPECT_EQ(lines.back(), "# other addresses: 1 sentence, not shown: the table keeps the first 1000") << dump(lines);
}

TEST(TableText, BytesFromTheBusNeverReachTheTerminalAsControls) {
  // Not from the reader, which lets none through: a table filled by hand.
  FieldTable table;
  ReadSentence sentence;
  sentence.address = "GP\x1b[2J";
  sentence.fields = {"\x07\x1b]0;x\x07", "ok"};
  table.add(sentence, 0);
  for (const std::string& line : tableLines(table, ReaderCounts{}, TableView{"s\x1b", false, 0, {}})) {
    for (char byte : line) EXPECT_GE(static_cast<unsigned char>(byte), 0x20) << line;
  }
}

}  // namespace
}  // namespace kz417
