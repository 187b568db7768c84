#pragma once

// kz417-fields' table in a TerminalSession, for the Linux build and the
// Windows one alike: which rows hold a text, and a bus that talks until the
// table shows what the test waits for.

#include <chrono>
#include <functional>
#include <string>

#include "e2e/device_line.h"
#include "e2e/terminal_session.h"

namespace kz417::testing {

// The first of the 25 rows that holds the text; 0 for none.
inline int rowHolding(TerminalSession& session, const std::string& text) {
  for (int row = 1; row <= 25; ++row)
    if (session.rowText(row).find(text) != std::string::npos) return row;
  return 0;
}

// How many of the 25 rows hold the text.
inline int rowsHolding(TerminalSession& session, const std::string& text) {
  int rows = 0;
  for (int row = 1; row <= 25; ++row) rows += session.rowText(row).find(text) != std::string::npos ? 1 : 0;
  return rows;
}

// Sends the sentence, a line ending added, now and then until the condition
// holds: bytes that came before the program's own set-up of the device are
// flushed by it.
inline bool sendUntil(TerminalSession& session, DeviceLine& line, const std::string& sentence,
                      const std::function<bool()>& condition, Timeout timeout = defaultTimeout) {
  auto sentAt = std::chrono::steady_clock::now() - 1s;
  return session.waitFor(
      [&] {
        if (std::chrono::steady_clock::now() - sentAt >= 100ms) {
          line.send(sentence + "\r\n");
          sentAt = std::chrono::steady_clock::now();
        }
        return condition();
      },
      timeout);
}

}  // namespace kz417::testing
