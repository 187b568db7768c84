#include "fields/live_block.h"

#include <algorithm>
#include <limits>

namespace kz417 {

std::string LiveBlock::moveUp() const {
  // "\x1b[0A" would still move one row up.
  return drawn_ > 0 ? "\x1b[" + std::to_string(drawn_) + "A\r" : "\r";
}

std::string LiveBlock::redraw(const std::vector<std::string>& lines, int rows, int columns) {
  // One row stays free for the cursor below the block.
  const auto room = static_cast<std::size_t>(std::max(rows - 1, 2));
  const auto width = static_cast<std::size_t>(std::max(columns - 1, 10));
  const bool taller = lines.size() > room;
  // A taller block keeps its last row to say where the view stands.
  const std::size_t shown = taller ? room - 1 : lines.size();
  first_ = taller ? std::min(first_, lines.size() - shown) : 0;
  page_ = std::max<std::size_t>(shown, 1);
  std::string text = moveUp();
  auto row = [&](std::string line) {
    if (line.size() > width) line.resize(width);
    text += line + "\x1b[K\n";
  };
  for (std::size_t i = first_; i < first_ + shown; ++i) row(lines[i]);
  if (taller) {
    std::string where = "# lines " + std::to_string(first_ + 1) + "-" + std::to_string(first_ + shown) + " of " +
                        std::to_string(lines.size());
    where += scrollKeys_ ? ": Up, Down, PgUp, PgDn, Home, End scroll; all at the end"
                         : ": a taller window shows more; all at the end";
    row(where);
  }
  text += "\x1b[J";
  drawn_ = shown + (taller ? 1 : 0);
  return text;
}

bool LiveBlock::scroll(Key key) {
  switch (key) {
    case Key::Up:
      if (first_ > 0) --first_;
      return true;
    case Key::Down:
      ++first_;  // held to the last window's worth at the next draw
      return true;
    case Key::PageUp:
      first_ -= std::min(first_, page_);
      return true;
    case Key::PageDown:
      first_ += page_;
      return true;
    case Key::Home:
      first_ = 0;
      return true;
    case Key::End:
      first_ = std::numeric_limits<std::size_t>::max() / 2;
      return true;
    default:
      return false;
  }
}

std::string LiveBlock::erase() {
  std::string text = moveUp() + "\x1b[J";
  drawn_ = 0;
  return text;
}

}  // namespace kz417
