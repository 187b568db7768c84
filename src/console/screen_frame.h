#pragma once

#include <string_view>

namespace kz417 {

class ScreenConsole;

// The status bar's last 29 columns; the caller chooses the text (for instance
// which devices COM1 and COM2 lead to). Longer texts are cut, shorter padded.
inline constexpr int statusNoticeLength = 29;
// The status bar's first words, in its first columns.
inline constexpr std::string_view statusBarLead = "Enter 'QUIT' to exit";

void drawFrame(ScreenConsole& screen, std::string_view statusNotice);
// Writes the status bar's notice again, and only it, where what it says has
// changed (a port's device gone or back); leaves the colours at 7 on 0 and
// the cursor on row 25, for the caller to move. False, and nothing written,
// where row 25 no longer holds the status bar (Ctrl-T's row stands there).
bool writeStatusNotice(ScreenConsole& screen, std::string_view statusNotice);
void clearRows(ScreenConsole& screen, double firstRow, double lastRow);

}  // namespace kz417
