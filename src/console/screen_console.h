#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kz417 {

inline constexpr int screenRows = 25;
inline constexpr int screenColumns = 80;
// The cursor stands here after a character went into column 80.
inline constexpr int pendingColumn = screenColumns + 1;

// PC text palette numbers used by this tool.
inline constexpr int colourBlack = 0;
inline constexpr int colourBlue = 1;
inline constexpr int colourGrey = 7;
inline constexpr int colourWhite = 15;

struct Cell {
  std::uint8_t code = ' ';  // CP437 character code
  std::uint8_t foreground = colourGrey;  // 0 to 31; 16 to 31 blink
  std::uint8_t background = colourBlack;  // 0 to 15; 8 to 15 show as 0 to 7
  bool operator==(const Cell&) const = default;
};

enum class CursorShape {
  Hidden,
  Underline,  // overwrite mode
  HalfBlock,  // insert mode
};

// The 80 x 25 colour text screen with its cursor. It only holds cells and
// applies the writing rules; a Display turns it into terminal output.
// Rows and columns count from 1.
class ScreenConsole {
 public:
  ScreenConsole();

  void startTextMode();
  void setColour(int foreground);
  void setColour(int foreground, int background);
  void moveCursor(int row, int column);
  void clearScreen();
  void writeText(std::string_view text);
  void writeLine(std::string_view text);
  void writeBlanks(int count);
  // A line break as the writing rules make it (also used by the answer echo).
  void lineBreak();
  // One character at the cursor, with the break from the pending position.
  void writeCharacter(std::uint8_t code);

  const Cell& cell(int row, int column) const;
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  CursorShape cursorShape() const { return cursorShape_; }
  void setCursorShape(CursorShape shape) { cursorShape_ = shape; }

  // The 80 character codes of one row, for tests and diagnostics.
  std::string rowText(int row) const;

 private:
  void scrollUp();

  std::array<std::array<Cell, screenColumns>, screenRows> cells_{};
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  int foreground_ = colourGrey;
  int background_ = colourBlack;
  CursorShape cursorShape_ = CursorShape::Hidden;
};

}  // namespace kz417
