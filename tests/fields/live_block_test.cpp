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

TEST(LiveBlock, ABlockTallerThanTheWindowEndsInALineThatSaysHowManyMore) {
  LiveBlock block;
  const std::vector<std::string> lines = {"1", "2", "3", "4", "5", "6", "7"};
  // Five rows: four for the block, one for the cursor.
  EXPECT_EQ(block.redraw(lines, 5, 80),
            "\r1\x1b[K\n2\x1b[K\n3\x1b[K\n# 4 more lines: a taller window shows them, --once all\x1b[K\n\x1b[J");
  // Exactly as many lines as rows for them: all shown.
  EXPECT_EQ(block.redraw({"1", "2", "3", "4"}, 5, 80), "\x1b[4A\r1\x1b[K\n2\x1b[K\n3\x1b[K\n4\x1b[K\n\x1b[J");
}

}  // namespace
}  // namespace kz417
