#pragma once

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>

namespace kz417::testing {

// A message as one line: each line break (and the indent after one) read as
// the blank it stands for.
inline std::string readAcross(const std::string& message) {
  std::string text;
  std::istringstream lines(message);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a console's line end
    const std::size_t start = text.empty() ? 0 : line.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    text += (text.empty() ? "" : " ") + line.substr(start);
  }
  return text;
}

// The longest line of a message.
inline std::size_t widestLine(const std::string& message) {
  std::size_t widest = 0;
  std::istringstream lines(message);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    widest = std::max(widest, line.size());
  }
  return widest;
}

}  // namespace kz417::testing
