/*
 * Turns terminal output into a list of console steps, and colour codes into attribute bits,
 * without calling the console itself. consoleSteps gathers plain bytes until an escape, has
 * readSequence parse what follows "ESC [", and has stepOf translate the result. The read position
 * is shared by reference, so parsing resumes right after the bytes readSequence consumed, whether
 * or not they made a step. attributesAfter is separate: it takes the codes of a Style step and the
 * current attributes, and keeps no state between calls.
 */
#include "platform/win32/console_text.h"

#include <algorithm>
#include <optional>

namespace kz417 {
namespace {

constexpr char escape = '\x1b';

// The console's colour bits: blue 1, green 2, red 4, intensity 8, in the low
// nibble for the foreground and the high one for the background; a
// terminal's colour numbers run red 1, green 2, blue 4.
constexpr unsigned short consoleColour(int terminalColour) {
  // Swaps bits 0 and 2 and keeps green: red 1 becomes 4, and yellow 3 (red and green) becomes 6.
  return static_cast<unsigned short>(((terminalColour & 1) << 2) | (terminalColour & 2) | ((terminalColour & 4) >> 2));
}
constexpr unsigned short intensity = 0x08;
constexpr unsigned short reverseVideo = 0x4000;  // COMMON_LVB_REVERSE_VIDEO

struct Sequence {
  std::vector<int> parameters;  // a missing one is -1
  bool privateMarker = false;   // "?"
  char final = 0;
};

// A control sequence after "ESC [": its parameters, and where it ends; none
// when the text ends before its final byte.
std::optional<Sequence> readSequence(std::string_view text, std::size_t& at) {
  Sequence sequence;
  if (at < text.size() && text[at] == '?') {
    sequence.privateMarker = true;
    ++at;
  }
  // -1 means no digit seen yet, which keeps a missing parameter apart from a typed 0: ";5" gives
  // -1 and 5.
  int value = -1;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      // The cap keeps a long run of digits from overflowing the int.
      if (value > 9999) value = 9999;
    } else if (c == ';') {
      sequence.parameters.push_back(value);
      value = -1;
    } else if (c >= 0x40 && c <= 0x7e) {
      // Pushed even without digits, so a finished sequence has at least one parameter: "ESC [ m"
      // gives a single -1.
      sequence.parameters.push_back(value);
      sequence.final = c;
      ++at;
      return sequence;
    } else if (c < 0x20 || c > 0x3f) {
      // The position stays on this byte, so consoleSteps takes it as text or as the next escape.
      return std::nullopt;  // not a control sequence after all
    }
  }
  return std::nullopt;
}

ConsoleStep step(ConsoleStep::Kind kind, int count, int column = 0) {
  ConsoleStep made;
  made.kind = kind;
  made.count = count;
  made.column = column;
  return made;
}

// OTHERWISE stands in for a parameter left empty as well as for one past the end of the list.
int parameter(const Sequence& sequence, std::size_t index, int otherwise) {
  if (index >= sequence.parameters.size() || sequence.parameters[index] < 0) return otherwise;
  return sequence.parameters[index];
}

std::optional<ConsoleStep> stepOf(const Sequence& sequence) {
  using Kind = ConsoleStep::Kind;
  const int first = parameter(sequence, 0, 1);
  if (sequence.privateMarker) {
    if (parameter(sequence, 0, 0) != 25) return std::nullopt;
    if (sequence.final == 'h') return step(Kind::ShowCursor, 1);
    if (sequence.final == 'l') return step(Kind::ShowCursor, 0);
    return std::nullopt;
  }
  switch (sequence.final) {
    case 'A':
      // A typed 0 moves by one, as a missing count does.
      return step(Kind::CursorUp, std::max(first, 1));
    case 'B':
      return step(Kind::CursorDown, std::max(first, 1));
    case 'C':
      return step(Kind::CursorRight, std::max(first, 1));
    case 'D':
      return step(Kind::CursorLeft, std::max(first, 1));
    case 'G':
      return step(Kind::Column, std::max(first, 1));
    case 'H':
    case 'f':
      return step(Kind::Position, std::max(first, 1), std::max(parameter(sequence, 1, 1), 1));
    case 'K':
      return step(Kind::EraseLine, parameter(sequence, 0, 0));
    case 'J':
      return step(Kind::EraseDisplay, parameter(sequence, 0, 0));
    case 'm': {
      ConsoleStep style = step(Kind::Style, 0);
      // An empty code counts as 0, so "ESC [ m" resets the style.
      for (int code : sequence.parameters) style.codes.push_back(code < 0 ? 0 : code);
      return style;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::vector<ConsoleStep> consoleSteps(std::string_view text) {
  std::vector<ConsoleStep> steps;
  std::string plain;
  auto endText = [&] {
    if (plain.empty()) return;
    ConsoleStep text = step(ConsoleStep::Kind::Text, 0);
    text.text = plain;
    steps.push_back(std::move(text));
    plain.clear();
  };
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] != escape) {
      plain.push_back(text[at++]);
      continue;
    }
    // Text gathered so far goes out first, which keeps the steps in the order of the input.
    endText();
    ++at;
    if (at >= text.size()) break;
    if (text[at] != '[') {
      ++at;  // a two-byte escape the console has no call for
      continue;
    }
    ++at;
    if (const std::optional<Sequence> sequence = readSequence(text, at)) {
      if (std::optional<ConsoleStep> carried = stepOf(*sequence)) steps.push_back(std::move(*carried));
    }
  }
  endText();
  return steps;
}

// Codes apply from left to right, each on the result of the one before; a code without a branch
// changes nothing.
unsigned short attributesAfter(const std::vector<int>& codes, unsigned short attributes, unsigned short original) {
  for (int code : codes) {
    if (code == 0) {
      attributes = original;
    } else if (code == 1) {
      attributes |= intensity;
    } else if (code == 22) {
      // Back to the original's intensity, which may itself be bright, not simply off.
      attributes = static_cast<unsigned short>((attributes & ~intensity) | (original & intensity));
    } else if (code == 7) {
      attributes |= reverseVideo;
    } else if (code == 27) {
      attributes &= static_cast<unsigned short>(~reverseVideo);
    } else if (code >= 30 && code <= 37) {
      // The intensity bit is kept, so bold survives a colour change: from 0x07, codes 1 and 31
      // give 0x0F, then 0x0C.
      attributes = static_cast<unsigned short>((attributes & ~0x07) | consoleColour(code - 30));
    } else if (code == 39) {
      attributes = static_cast<unsigned short>((attributes & ~0x0F) | (original & 0x0F));
    } else if (code >= 40 && code <= 47) {
      attributes = static_cast<unsigned short>((attributes & ~0x70) | (consoleColour(code - 40) << 4));
    } else if (code == 49) {
      attributes = static_cast<unsigned short>((attributes & ~0xF0) | (original & 0xF0));
    } else if (code >= 90 && code <= 97) {
      attributes = static_cast<unsigned short>((attributes & ~0x0F) | consoleColour(code - 90) | intensity);
    } else if (code >= 100 && code <= 107) {
      // Intensity is added before the shift, so it lands in the background nibble: 101 gives (4 |
      // 8) << 4, which is 0xC0.
      attributes = static_cast<unsigned short>((attributes & ~0xF0) | ((consoleColour(code - 100) | intensity) << 4));
    }
  }
  return attributes;
}

}  // namespace kz417
