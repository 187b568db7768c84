// The block redrawn in place: the bytes a terminal gets for each draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fields/live_block.h"

namespace kz417 {
namespace {

TEST(LiveBlock, TheFirstDrawWritesTheLinesWhereTheCursorStands) {
  LiveBlock block;
  EXPECT_EQ(block.redraw({"# bus: 1 sentence", "", "HCHDM 1       # 238.5"}, 25, 80),
            "\r# bus: 1 sentence\x1b[K\n\x1b[K\nHCHDM 1       # 238.5\x1b[K\n\x1b[J");
}

TEST(LiveBlock, EachLaterDrawGoesBackUpOverTheRowsOfTheLastOne) {
  LiveBlock block;
  block.redraw({"a", "b", "c"}, 25, 80);
  EXPECT_EQ(block.redraw({"a", "b", "c", "d"}, 25, 80), "\x1b[3A\ra\x1b[K\nb\x1b[K\nc\x1b[K\nd\x1b[K\n\x1b[J");
  // A shorter block: what stood below it is erased.
  EXPECT_EQ(block.redraw({"a"}, 25, 80), "\x1b[4A\ra\x1b[K\n\x1b[J");
  EXPECT_EQ(block.redraw({}, 25, 80), "\x1b[1A\r\x1b[J");
  // Nothing on the terminal: no move up, as a count of 0 still moves one row.
  EXPECT_EQ(block.redraw({"a"}, 25, 80), "\ra\x1b[K\n\x1b[J");
}

TEST(LiveBlock, LinesAreCutShortOfTheLastColumn) {
  LiveBlock block;
  EXPECT_EQ(block.redraw({std::string(80, 'x'), std::string(79, 'y')}, 25, 80),
            "\r" + std::string(79, 'x') + "\x1b[K\n" + std::string(79, 'y') + "\x1b[K\n\x1b[J");
}

// The rows a draw leaves on the terminal, less the moves and erasures.
std::vector<std::string> rowsOf(const std::string& bytes) {
  std::vector<std::string> rows;
  std::string row;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\x1b') {
      i = bytes.find_first_of("ABJK", i);
      continue;
    }
    if (bytes[i] == '\r') continue;
    if (bytes[i] == '\n') {
      rows.push_back(row);
      row.clear();
      continue;
    }
    row += bytes[i];
  }
  return rows;
}

TEST(LiveBlock, ABlockTallerThanTheWindowEndsInALineThatSaysWhichLinesItShows) {
  LiveBlock block;
  const std::vector<std::string> lines = {"1", "2", "3", "4", "5", "6", "7"};
  // Five rows: four for the block, one for the cursor.
  EXPECT_EQ(block.redraw(lines, 5, 80),
            "\r1\x1b[K\n2\x1b[K\n3\x1b[K\n# lines 1-3 of 7: Up, Down, PgUp, PgDn, Home, End scroll; all at the "
            "end\x1b[K\n\x1b[J");
  // Exactly as many lines as rows for them: all shown.
  EXPECT_EQ(block.redraw({"1", "2", "3", "4"}, 5, 80), "\x1b[4A\r1\x1b[K\n2\x1b[K\n3\x1b[K\n4\x1b[K\n\x1b[J");
  // Where no keys reach it, the line does not offer them.
  LiveBlock keyless(false);
  EXPECT_EQ(rowsOf(keyless.redraw(lines, 5, 80)).back(), "# lines 1-3 of 7: a taller window shows more; all at the end");
}

// Each key, then what the next draw of ten lines in a window of six rows
// (four lines and the line that says which) shows first.
TEST(LiveBlock, TheKeysScrollAndTheViewStaysWithinTheLines) {
  const std::vector<std::string> lines = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
  struct Step {
    Key key;
    const char* firstShown;
  };
  const Step steps[] = {
      {Key::Down, "2"},     {Key::Down, "3"},     {Key::Up, "2"},  {Key::PageDown, "6"},
      {Key::PageDown, "7"},  // the last four lines: no further
      {Key::Down, "7"},     {Key::PageUp, "3"},   {Key::PageUp, "1"},  {Key::Up, "1"},
      {Key::End, "7"},      {Key::Home, "1"},
  };
  LiveBlock block;
  block.redraw(lines, 6, 80);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.firstShown);
    EXPECT_TRUE(block.scroll(step.key));
    const auto rows = rowsOf(block.redraw(lines, 6, 80));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.front(), step.firstShown);
  }
  EXPECT_FALSE(block.scroll(Key::Left));
  EXPECT_FALSE(block.scroll(characterKey('j')));
  // Scrolled down, then the table shrinks below the window: all of it.
  block.scroll(Key::End);
  block.redraw(lines, 6, 80);
  EXPECT_EQ(rowsOf(block.redraw({"1", "2"}, 6, 80)), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(rowsOf(block.redraw(lines, 6, 80)).back(), "# lines 1-4 of 10: Up, Down, PgUp, PgDn, Home, End scroll; all "
                                                       "at the end");
}

TEST(LiveBlock, ErasedTheCursorStandsWhereTheBlockBegan) {
  LiveBlock block;
  block.redraw({"a", "b", "c"}, 25, 80);
  EXPECT_EQ(block.erase(), "\x1b[3A\r\x1b[J");
  // Nothing drawn since: nothing to go up over.
  EXPECT_EQ(block.erase(), "\r\x1b[J");
}

}  // namespace
}  // namespace kz417
