#include "console/message_lines.h"

#include <algorithm>

namespace kz417 {

namespace {

void wrapParagraph(std::string_view paragraph, std::size_t width, std::size_t indent,
                   std::vector<std::string>& lines) {
  const std::size_t before = lines.size();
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
        line = lineStart();
      } else {
        const std::size_t room = width - line.size();
        line += word.substr(0, room);
        word.remove_prefix(room);
        lines.push_back(std::move(line));
        line = lineStart();
      }
    }
  }
  if (hasWords() || lines.size() == before) lines.push_back(hasWords() ? std::move(line) : std::string());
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
