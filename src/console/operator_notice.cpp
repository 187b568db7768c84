/*
 * Puts a message onto rows of the screen model in two steps. noticeText first reduces it to one
 * byte per character, so that the wrapping after it counts columns and not UTF-8 bytes.
 * writeNotice then wraps the result, shortens what its rows cannot hold and writes the rest. The
 * row count it returns lets a caller place the next text below.
 */
#include "console/operator_notice.h"

#include <algorithm>
#include <vector>

#include "console/message_lines.h"
#include "console/screen_console.h"

namespace kz417 {

namespace {

// Length of the UTF-8 sequence that starts with this byte; 0 when the byte
// cannot start one.
int sequenceLength(unsigned char lead) {
  // C0 and C1 could only begin overlong forms, and F5 and above would lie past U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

char plainCharacter(std::string_view sequence) {
  // U+2010 to U+2015: hyphens and dashes; U+2018 to U+201B and U+201C to
  // U+201F: single and double quote marks.
  if (sequence.size() == 3 && static_cast<unsigned char>(sequence[0]) == 0xE2 &&
      static_cast<unsigned char>(sequence[1]) == 0x80) {
    const auto third = static_cast<unsigned char>(sequence[2]);
    if (third >= 0x90 && third <= 0x95) return '-';
    if (third >= 0x98 && third <= 0x9B) return '\'';
    if (third >= 0x9C && third <= 0x9F) return '"';
  }
  return '?';
}

}  // namespace

std::string noticeText(std::string_view message) {
  std::string text;
  text.reserve(message.size());
  std::size_t i = 0;
  while (i < message.size()) {
    const auto byte = static_cast<unsigned char>(message[i]);
    if (byte == '\n') {
      text += '\n';
      ++i;
    } else if (byte == '\t' || byte == '\r') {
      text += ' ';
      ++i;
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += static_cast<char>(byte);
      ++i;
    } else {
      int length = sequenceLength(byte);
      bool whole = length > 0 && i + static_cast<std::size_t>(length) <= message.size();
      for (int k = 1; whole && k < length; ++k)
        whole = (static_cast<unsigned char>(message[i + static_cast<std::size_t>(k)]) & 0xC0) == 0x80;
      // A cut or broken sequence costs one byte and reading resumes at the next: E2 followed by
      // "A" gives "?A", while a whole two-byte character gives a single "?".
      if (!whole) length = 1;
      text += whole ? plainCharacter(message.substr(i, static_cast<std::size_t>(length))) : '?';
      i += static_cast<std::size_t>(length);
    }
  }
  return text;
}

int writeNotice(ScreenConsole& screen, int firstRow, int lastRow, std::string_view message) {
  firstRow = std::max(firstRow, noticeFirstAllowedRow);
  lastRow = std::min(lastRow, noticeLastAllowedRow);
  // Set before the early return, so the foreground is 7 even when no row is left to write.
  screen.setColour(colourGrey);
  if (firstRow > lastRow) return 0;

  const std::string text = noticeText(message);
  std::vector<std::string> lines = wrappedLines(text, noticeWidth);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();

  const int rowCount = lastRow - firstRow + 1;  // at least 1, checked above
  const auto rows = static_cast<std::size_t>(rowCount);
  if (lines.size() > rows) {
    lines.resize(rows);
    std::string& last = lines.back();
    // A line of 76 is cut to 75, so that with the three dots it fills the 78 columns exactly.
    if (last.size() + 3 > noticeWidth) last.resize(noticeWidth - 3);
    last += "...";
  }

  screen.setColour(colourWhite);
  int row = firstRow;
  for (const std::string& line : lines) {
    screen.moveCursor(row++, 1);
    screen.writeText(" " + line);
  }
  screen.setColour(colourGrey);
  return static_cast<int>(lines.size());
}

}  // namespace kz417
