#pragma once

#include <string_view>

namespace kz417 {

class ScreenConsole;

// The status bar's last 29 columns; the caller chooses the text (for instance
// which devices COM1 and COM2 lead to). Longer texts are cut, shorter padded.
inline constexpr int statusNoticeLength = 29;

void drawFrame(ScreenConsole& screen, std::string_view statusNotice);
// Writes the status bar's notice again, and only it, where what it says has
// changed (a port's device gone or back); leaves the colours at 7 on 0 and
// the cursor on row 25, for the caller to move.
void writeStatusNotice(ScreenConsole& screen, std::string_view statusNotice);
void clearRows(ScreenConsole& screen, double firstRow, double lastRow);

}  // namespace kz417
