/*
 * Holds the screen as an array of cells and applies the rules for wrapping and scrolling. Text
 * goes through writeCharacter, which calls lineBreak when the row is full; lineBreak in turn calls
 * scrollUp at the bottom of the scroll region. Written, cleared and scrolled-in cells take the
 * colours current at that moment, so a colour must be set before the call it is meant for.
 */
#include "console/screen_console.h"

#include <algorithm>
#include <cassert>

namespace kz417 {

namespace {
constexpr int scrollRegionLastRow = 24;  // row 25 lies outside it and never moves
}

ScreenConsole::ScreenConsole() { clearScreen(); }

void ScreenConsole::startTextMode() {
  // The model is always an 80 x 25 colour text screen; nothing to switch and
  // nothing cleared.
}

void ScreenConsole::setColour(int foreground) {
  assert(foreground >= 0 && foreground <= 31);
  foreground_ = foreground;
}

void ScreenConsole::setColour(int foreground, int background) {
  assert(background >= 0 && background <= 15);
  setColour(foreground);
  background_ = background;
}

void ScreenConsole::moveCursor(int row, int column) {
  assert(row >= 1 && row <= screenRows && column >= 1 && column <= screenColumns);
  // Where asserts are compiled out, the clamp still keeps the cursor, and with it the array index,
  // within the screen.
  cursorRow_ = std::clamp(row, 1, screenRows);
  cursorColumn_ = std::clamp(column, 1, screenColumns);
}

void ScreenConsole::clearScreen() {
  const Cell blank{' ', static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
  for (auto& row : cells_) row.fill(blank);
  cursorRow_ = 1;
  cursorColumn_ = 1;
}

void ScreenConsole::writeText(std::string_view text) {
  // At column 70, 11 characters still fit. A longer text starts whole on the next row, except from
  // column 1, where writeCharacter splits it after column 80.
  const int columnsLeft = pendingColumn - cursorColumn_;
  if (!text.empty() && cursorColumn_ != 1 && static_cast<int>(text.size()) > columnsLeft) lineBreak();
  for (char c : text) writeCharacter(static_cast<std::uint8_t>(c));
}

void ScreenConsole::writeLine(std::string_view text) {
  writeText(text);
  lineBreak();
}

void ScreenConsole::writeBlanks(int count) {
  for (int i = 0; i < count; ++i) writeCharacter(' ');
}

void ScreenConsole::writeCharacter(std::uint8_t code) {
  // The break waits for the next character, so filling column 80 does not scroll by itself.
  if (cursorColumn_ == pendingColumn) lineBreak();
  cells_[cursorRow_ - 1][cursorColumn_ - 1] =
      Cell{code, static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
  ++cursorColumn_;
}

void ScreenConsole::lineBreak() {
  cursorColumn_ = 1;
  if (cursorRow_ >= scrollRegionLastRow) {
    // From row 25 the cursor goes back into the scroll region, which moves up.
    cursorRow_ = scrollRegionLastRow;
    scrollUp();
  } else {
    ++cursorRow_;
  }
}

void ScreenConsole::scrollUp() {
  // Rows 2 to 24 move to rows 1 to 23; the end of the range is exclusive, which leaves row 25
  // alone.
  std::move(cells_.begin() + 1, cells_.begin() + scrollRegionLastRow, cells_.begin());
  const Cell blank{' ', static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
  cells_[scrollRegionLastRow - 1].fill(blank);
}

const Cell& ScreenConsole::cell(int row, int column) const {
  assert(row >= 1 && row <= screenRows && column >= 1 && column <= screenColumns);
  return cells_[row - 1][column - 1];
}

std::string ScreenConsole::rowText(int row) const {
  std::string text;
  text.reserve(screenColumns);
  for (const Cell& c : cells_[row - 1]) text.push_back(static_cast<char>(c.code));
  return text;
}

}  // namespace kz417
