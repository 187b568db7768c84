#include "fields/live_block.h"

#include <algorithm>

namespace kz417 {

std::string LiveBlock::redraw(const std::vector<std::string>& lines, int rows, int columns) {
  // One row stays free for the cursor below the block.
  const auto room = static_cast<std::size_t>(std::max(rows - 1, 2));
  const auto width = static_cast<std::size_t>(std::max(columns - 1, 10));
  std::string text;
  // "\x1b[0A" would still move one row up.
  if (drawn_ > 0) text += "\x1b[" + std::to_string(drawn_) + "A";
  text += "\r";
  std::size_t shown = 0;
  for (std::size_t i = 0; i < lines.size(); ++i, ++shown) {
    std::string line = lines[i];
    if (shown + 1 == room && i + 1 < lines.size()) {
      line = "# " + std::to_string(lines.size() - i) + " more lines: a taller window shows them, --once all";
      i = lines.size();
    }
    if (line.size() > width) line.resize(width);
    text += line + "\x1b[K\n";
  }
  text += "\x1b[J";
  drawn_ = shown;
  return text;
}

}  // namespace kz417
