/*
 * Breaks text into lines of limited width. wrappedLines splits the text at its line ends and hands
 * each piece to wrapParagraph, which appends to one shared list and takes the list's size on entry
 * as the mark of its own first line. commandEnd stretches a word over a program's options before
 * its length is measured.
 */
#include "console/message_lines.h"

#include <algorithm>

#include "console/program_names.h"

namespace kz417 {

namespace {

// One of the three programs, as a command begins with it: "kz417-download",
// ".\\kz417-download" (Windows), "'kz417-fields" (quoted).
bool namesProgram(std::string_view word) {
  // Without the min, a word of nothing but quotes would remove npos characters, past its end.
  word.remove_prefix(std::min(word.find_first_not_of("'\"("), word.size()));
  if (word.starts_with(".\\") || word.starts_with("./")) word.remove_prefix(2);
  return word == downloadProgramName || word == monitorProgramName || word == fieldsProgramName;
}

// Where the word from START to END ends when it begins a command to type: a
// program's name and the options after it ("kz417-download --list-ports")
// are one word, never broken apart.
std::size_t commandEnd(std::string_view paragraph, std::size_t start, std::size_t end) {
  if (!namesProgram(paragraph.substr(start, end - start))) return end;
  // One blank and then a dash carries the end on to the next blank: in "kz417-download
  // --list-ports now" it moves from 14 to 27 and stops before "now".
  while (end + 1 < paragraph.size() && paragraph[end] == ' ' && paragraph[end + 1] == '-')
    end = std::min(paragraph.find(' ', end + 1), paragraph.size());
  return end;
}

void wrapParagraph(std::string_view paragraph, std::size_t width, std::size_t indent,
                   std::vector<std::string>& lines) {
  const std::size_t before = lines.size();
  // An indent as wide as the line would leave no room, and cutting a long word would never
  // advance.
  if (indent >= width) indent = 0;
  std::string line;
  const auto lineStart = [&] { return lines.size() == before ? std::string() : std::string(indent, ' '); };
  const auto hasWords = [&] { return line.size() > (lines.size() == before ? 0 : indent); };
  line = lineStart();
  std::size_t position = 0;
  for (;;) {
    while (position < paragraph.size() && paragraph[position] == ' ') ++position;
    if (position >= paragraph.size()) break;
    std::size_t end = paragraph.find(' ', position);
    if (end == std::string_view::npos) end = paragraph.size();
    end = commandEnd(paragraph, position, end);
    std::string_view word = paragraph.substr(position, end - position);
    position = end;
    while (!word.empty()) {
      const std::size_t needed = word.size() + (hasWords() ? 1 : 0);
      if (line.size() + needed <= width) {
        if (hasWords()) line += ' ';
        line += word;
        word = {};
      } else if (hasWords()) {
        lines.push_back(std::move(line));
        // Only after the push, since lineStart tells a first line from a later one by the list's
        // size.
        line = lineStart();
      } else {
        // At least 1, as the indent is below the width. With width 10 and indent 2, a word of 25
        // characters gives pieces of 10, 8 and 7.
        const std::size_t room = width - line.size();
        line += word.substr(0, room);
        word.remove_prefix(room);
        lines.push_back(std::move(line));
        line = lineStart();
      }
    }
  }
  if (hasWords() || lines.size() == before) lines.push_back(hasWords() ? std::move(line) : std::string());
  // Done last, so the loop above never takes these for places to break.
  for (std::size_t i = before; i < lines.size(); ++i) std::replace(lines[i].begin(), lines[i].end(), unbrokenBlank, ' ');
}

}  // namespace

std::vector<std::string> wrappedLines(std::string_view text, std::size_t width, std::size_t indent) {
  std::vector<std::string> lines;
  if (width == 0) return lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    wrapParagraph(text.substr(start, end - start), width, indent, lines);
    if (end >= text.size()) break;
    start = end + 1;
  }
  return lines;
}

std::string fittedMessage(std::string_view message) {
  const std::vector<std::string> lines = wrappedLines(message, messageWidth, 2);
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\n") + lines[i];
  return text;
}

}  // namespace kz417
