#include "console/screen_frame.h"

#include <cmath>
#include <string>

#include "console/program_names.h"
#include "console/screen_console.h"

namespace kz417 {

namespace {

// The notice in its 29 columns, cut or padded, from the cursor on.
void writeNoticeText(ScreenConsole& screen, std::string_view statusNotice) {
  std::string notice(statusNotice.substr(0, statusNoticeLength));
  notice.resize(statusNoticeLength, ' ');
  screen.writeText(notice);
}

}  // namespace

void drawFrame(ScreenConsole& screen, std::string_view statusNotice) {
  screen.startTextMode();
  screen.setColour(colourGrey);
  screen.clearScreen();

  screen.moveCursor(1, 1);
  screen.setColour(colourWhite, colourBlue);
  screen.writeText("KZ-417 NMEA Sentence Download");
  screen.writeBlanks(40);
  screen.writeText("Version " + std::string(programVersion));

  screen.moveCursor(2, 1);
  screen.setColour(colourGrey, colourBlack);
  screen.moveCursor(24, 1);
  screen.setColour(colourGrey, colourBlack);

  // Row 25 lies outside the scroll region, so the status bar survives every
  // scroll; a text ending in column 80 leaves the cursor pending, not scrolled.
  screen.moveCursor(25, 1);
  screen.setColour(colourWhite, colourBlue);
  screen.writeText(std::string(statusBarLead));
  screen.writeBlanks(screenColumns - static_cast<int>(statusBarLead.size()) - statusNoticeLength);
  writeNoticeText(screen, statusNotice);
  screen.setColour(colourGrey, colourBlack);
}

bool writeStatusNotice(ScreenConsole& screen, std::string_view statusNotice) {
  // Ctrl-T's row of key numbers, or the blanks of its second press, may
  // stand on row 25 instead: the operator's choice stays.
  if (!screen.rowText(25).starts_with(statusBarLead)) return false;
  screen.moveCursor(25, screenColumns - statusNoticeLength + 1);
  screen.setColour(colourWhite, colourBlue);
  writeNoticeText(screen, statusNotice);
  screen.setColour(colourGrey, colourBlack);
  return true;
}

void clearRows(ScreenConsole& screen, double firstRow, double lastRow) {
  screen.setColour(colourGrey);
  // Whole rows, halves to even (callers pass whole numbers).
  const int first = static_cast<int>(std::nearbyint(firstRow));
  const int last = static_cast<int>(std::nearbyint(lastRow));
  const std::string blanks(screenColumns, ' ');
  for (int row = first; row <= last; ++row) {
    screen.moveCursor(row, 1);
    screen.writeText(blanks);
  }
}

}  // namespace kz417
