#pragma once

// The table on a terminal as a block of lines drawn over itself: not a
// full-screen program, so what stood on the terminal before stays above.

#include <cstddef>
#include <string>
#include <vector>

namespace kz417 {

class LiveBlock {
 public:
  // The bytes that draw the lines over the block drawn last: the cursor
  // goes back up to its first line, each line is written and the rest of
  // its row erased, and whatever stood below a longer block is erased too.
  // Lines are cut short of the last column, since a wrapped line would
  // break the count of rows to go back up; a block taller than the window
  // ends in a line that says how many more there are.
  std::string redraw(const std::vector<std::string>& lines, int rows, int columns);

 private:
  std::size_t drawn_ = 0;  // rows of the block on the terminal now
};

}  // namespace kz417
