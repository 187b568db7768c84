#include "console/answer_echo.h"

#include <cstdint>
#include <string>

#include "console/line_editor.h"
#include "console/screen_console.h"

namespace kz417 {

AnswerEcho::AnswerEcho(ScreenConsole& screen) : screen_(screen), start_{} {
  if (screen_.cursorColumn() == pendingColumn) screen_.lineBreak();
  start_ = {screen_.cursorRow(), screen_.cursorColumn()};
}

void AnswerEcho::draw(const AnswerLine& line) {
  const std::string& text = line.text;

  // Cells a longer line left behind are blanked where they stand: they are on
  // the screen already, so blanking them never scrolls.
  for (std::size_t i = text.size(); i < drawn_.size(); ++i) {
    screen_.moveCursor(drawn_[i].row, drawn_[i].column);
    screen_.writeCharacter(' ');
  }
  if (drawn_.size() > text.size()) drawn_.resize(text.size());

  // Characters that have a cell already are written into it; the cursor is
  // then right behind the last of them, pending after column 80.
  if (drawn_.empty()) screen_.moveCursor(start_.row, start_.column);
  for (std::size_t i = 0; i < drawn_.size(); ++i) {
    screen_.moveCursor(drawn_[i].row, drawn_[i].column);
    screen_.writeCharacter(static_cast<std::uint8_t>(text[i]));
  }

  // New characters go on by the writing rules, wrapping and scrolling.
  for (std::size_t i = drawn_.size(); i < text.size(); ++i) {
    const int rowBefore = screen_.cursorRow();
    const bool breaks = screen_.cursorColumn() == pendingColumn;
    screen_.writeCharacter(static_cast<std::uint8_t>(text[i]));
    if (breaks && screen_.cursorRow() <= rowBefore) {
      // The break scrolled rows 1 to 24 up; row 25 stays where it is.
      if (start_.row < screenRows) --start_.row;
      for (Place& place : drawn_)
        if (place.row < screenRows) --place.row;
    }
    drawn_.push_back({screen_.cursorRow(), screen_.cursorColumn() - 1});
  }

  // Behind the last character the cursor already stands where writing left it.
  if (line.position < drawn_.size()) screen_.moveCursor(drawn_[line.position].row, drawn_[line.position].column);
}

}  // namespace kz417
