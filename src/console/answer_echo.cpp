#include "console/answer_echo.h"

#include <cstdint>

#include "console/line_editor.h"
#include "console/screen_console.h"

namespace kz417 {

AnswerEcho::AnswerEcho(ScreenConsole& screen) : screen_(screen), start_{} {
  if (screen_.cursorColumn() == pendingColumn) screen_.lineBreak();
  start_ = {screen_.cursorRow(), screen_.cursorColumn()};
}

void AnswerEcho::draw(const AnswerLine& line) {
  // Cells a longer line left behind are blanked where they stand: they are on
  // the screen already, so blanking them never scrolls.
  for (std::size_t i = line.text.size(); i < drawn_.size(); ++i) {
    screen_.moveCursor(drawn_[i].row, drawn_[i].column);
    screen_.writeCharacter(' ');
  }

  drawn_.clear();
  screen_.moveCursor(start_.row, start_.column);
  for (char c : line.text) {
    const int rowBefore = screen_.cursorRow();
    const bool breaks = screen_.cursorColumn() == pendingColumn;
    screen_.writeCharacter(static_cast<std::uint8_t>(c));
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
