#pragma once

// What kz417-monitor and kz417-fields say on standard error: a message goes
// on behind two blanks where a line would pass 80 columns.

#include <algorithm>
#include <string>

namespace kz417::testing {

// The message as one line again.
inline std::string unwrapped(std::string message) {
  for (std::size_t at = message.find("\n  "); at != std::string::npos; at = message.find("\n  ", at))
    message.replace(at, 3, " ");
  return message;
}

// The first line of TEXT longer than 80 columns; empty when none is.
inline std::string lineOver80Columns(const std::string& text) {
  for (std::size_t start = 0, end = 0; start < text.size(); start = end + 1) {
    end = std::min(text.find('\n', start), text.size());
    if (end - start > 80) return text.substr(start, end - start);
  }
  return {};
}

}  // namespace kz417::testing
