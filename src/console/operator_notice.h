#pragma once

#include <string>
#include <string_view>

namespace kz417 {

class ScreenConsole;

// The rows a notice may use: inside the work area and above the row-22
// questions, so the bars stay and no line of it ends below row 22.
inline constexpr int noticeFirstAllowedRow = 3;
inline constexpr int noticeLastAllowedRow = 22;
// Columns 2 to 79: one blank before each line, as the dialogue's own texts,
// and column 80 left free so the cursor never stands pending after a line.
inline constexpr int noticeWidth = 78;

// A message in plain words as the screen can show it: one CP437 byte per
// character, dashes and quote marks of UTF-8 made plain, other characters
// outside printable ASCII shown as "?", line ends kept as line ends.
std::string noticeText(std::string_view message);

// Writes the message word-wrapped on the rows firstRow to lastRow (kept
// within rows 3 to 22), each line from column 2, in the highlight colour; a
// message too long for its rows ends in "...". The rows are written over,
// not cleared first. Leaves the foreground at 7 and returns the number of
// rows written.
int writeNotice(ScreenConsole& screen, int firstRow, int lastRow, std::string_view message);

}  // namespace kz417
