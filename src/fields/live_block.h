#pragma once

// The table on a terminal as a block of lines drawn over itself: not a
// full-screen program, so what stood on the terminal before stays above.
// A block taller than the window shows a window's worth of it, scrolled by
// the keys.

#include <cstddef>
#include <string>
#include <vector>

#include "console/key.h"

namespace kz417 {

class LiveBlock {
 public:
  // scrollKeys: the keys reach scroll(), and the last row of a block
  // taller than the window says which they are.
  explicit LiveBlock(bool scrollKeys = true) : scrollKeys_(scrollKeys) {}

  // The bytes that draw the lines over the block drawn last: the cursor
  // goes back up to its first line, each line is written and the rest of
  // its row erased, and whatever stood below a longer block is erased too.
  // Lines are cut short of the last column, since a wrapped line would
  // break the count of rows to go back up; a block taller than the window
  // shows the lines from the one scrolled to, and ends in a line that says
  // which of them these are.
  std::string redraw(const std::vector<std::string>& lines, int rows, int columns);

  // Up and Down move the view a line, PageUp and PageDown a window's worth,
  // Home to the first line and End to the last; the next redraw shows it.
  // False for any other key.
  bool scroll(Key key);

  // The bytes that erase the block drawn last, leaving the cursor where its
  // first line began, so that the whole table can be printed there.
  std::string erase();

 private:
  std::string moveUp() const;

  bool scrollKeys_;
  std::size_t drawn_ = 0;  // rows of the block on the terminal now
  std::size_t first_ = 0;  // the first line shown of a block taller than the window
  std::size_t page_ = 1;   // lines shown at the last draw, the step of PageUp and PageDown
};

}  // namespace kz417
