#pragma once

// Text for a terminal split into what a Windows console does with it
// through its own calls: plain text (line ends and carriage returns
// included, which the console's processed output moves the cursor for) and
// the escape sequences the field finder's live block uses. Platform-free,
// so that its table is tested on Linux too.

#include <string>
#include <string_view>
#include <vector>

namespace kz417 {

struct ConsoleStep {
  enum class Kind {
    Text,          // text: written as it is
    CursorUp,      // count rows up, stopping at the window's top
    CursorDown,    // count rows down, stopping at the window's bottom
    CursorRight,   // count columns right
    CursorLeft,    // count columns left
    Column,        // to column count (from 1) of the row
    Position,      // to row count, column column (from 1) of the window
    EraseLine,     // count 0: to the end of the row, 1: to the cursor, 2: all of it
    EraseDisplay,  // count 0: to the end of the window, 1: to the cursor, 2: all of it
    Style,         // codes: select graphic rendition, 0 when none were given
    ShowCursor,    // count 1: shown, 0: hidden
  };
  Kind kind = Kind::Text;
  int count = 0;
  int column = 0;
  std::string text;
  std::vector<int> codes;

  bool operator==(const ConsoleStep&) const = default;
};

// The steps of TEXT in their order. A sequence the console cannot carry out
// is left out, so that nothing of it shows as text.
std::vector<ConsoleStep> consoleSteps(std::string_view text);

// The console attributes after select graphic rendition CODES, from
// ATTRIBUTES; ORIGINAL is what code 0 and the defaults go back to. Colours
// 30 to 37 and 40 to 47 (and their bright twins), bold, reverse.
unsigned short attributesAfter(const std::vector<int>& codes, unsigned short attributes, unsigned short original);

}  // namespace kz417
