// A notice (a device's reason, which carries a path the operator named) on
// any message and any rows: it keeps to its rows, shows only plain CP437
// characters, scrolls nothing and leaves the bars and the cursor in place.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/operator_notice.h"
#include "console/screen_console.h"
#include "console/screen_frame.h"
#include "fuzz_keys.h"

using namespace kz417;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // Any row range, also outside the rows a notice may use and reversed.
  const int firstRow = data[0] % 27 - 1;
  const int lastRow = data[1] % 27 - 1;
  const std::string_view message(reinterpret_cast<const char*>(data + 2), size - 2);

  ScreenConsole screen;
  drawFrame(screen, "fuzzing a notice");
  ScreenConsole before = screen;
  const int rows = writeNotice(screen, firstRow, lastRow, message);
  fuzz::checkCursor(screen);

  const int from = std::max(firstRow, noticeFirstAllowedRow);
  const int to = std::min(lastRow, noticeLastAllowedRow);
  fuzz::check(rows >= 0 && rows <= std::max(0, to - from + 1), "a notice wrote more rows than it was given");
  for (int row = 1; row <= screenRows; ++row) {
    const bool itsRow = row >= from && row < from + rows;
    for (int column = 1; column <= screenColumns; ++column) {
      const Cell& cell = screen.cell(row, column);
      if (!itsRow) {
        fuzz::check(cell == before.cell(row, column), "a notice changed a row outside its own");
        continue;
      }
      // One blank before each line, and column 80 left alone, so the cursor
      // is never left pending.
      if (column == 1) fuzz::check(cell.code == ' ', "a notice line not set off by a blank");
      if (column == screenColumns) fuzz::check(cell == before.cell(row, column), "a notice wrote into column 80");
      fuzz::check(cell.code >= 0x20 && cell.code < 0x7F, "a notice showed a character outside printable ASCII");
    }
  }
  fuzz::check(noticeText(message).size() <= message.size(), "a notice's plain text grew");
  return 0;
}
