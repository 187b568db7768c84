#pragma once

#include <cstdint>
#include <optional>

#include "console/key.h"

namespace kz417 {

// One KEY_EVENT_RECORD of the Win32 console, in the console's own numbers
// (virtual-key code, UTF-16 unit, control key state), so that the mapping
// runs and is tested without Windows.
struct ConsoleKeyEvent {
  bool keyDown = true;
  std::uint16_t virtualKey = 0;
  char16_t character = 0;
  std::uint32_t controlState = 0;
};

// The console's control key state bits and the virtual keys used here, as
// Windows defines them.
namespace console_keys {
inline constexpr std::uint32_t rightAlt = 0x0001;
inline constexpr std::uint32_t leftAlt = 0x0002;
inline constexpr std::uint32_t rightCtrl = 0x0004;
inline constexpr std::uint32_t leftCtrl = 0x0008;
inline constexpr std::uint32_t shift = 0x0010;
inline constexpr std::uint32_t enhancedKey = 0x0100;

inline constexpr std::uint16_t cancel = 0x03;  // Ctrl-Break
inline constexpr std::uint16_t back = 0x08;
inline constexpr std::uint16_t menu = 0x12;  // Alt
inline constexpr std::uint16_t prior = 0x21;
inline constexpr std::uint16_t next = 0x22;
inline constexpr std::uint16_t end = 0x23;
inline constexpr std::uint16_t home = 0x24;
inline constexpr std::uint16_t left = 0x25;
inline constexpr std::uint16_t up = 0x26;
inline constexpr std::uint16_t right = 0x27;
inline constexpr std::uint16_t down = 0x28;
inline constexpr std::uint16_t insert = 0x2D;
inline constexpr std::uint16_t del = 0x2E;
inline constexpr std::uint16_t f1 = 0x70;
inline constexpr std::uint16_t f12 = 0x7B;
}  // namespace console_keys

// The key the line editor sees for one console key event; nothing for an
// event that is no key press of its own (a release, Shift or Ctrl alone, the
// second half of a character beyond the BMP).
std::optional<Key> keyFromConsoleEvent(const ConsoleKeyEvent& event);

// The console's character attribute for a cell's PC colours: they are the
// console's own, foreground in the low nibble and background in the high.
// The console has no blinking, so 16 to 31 show as 0 to 15; backgrounds 8
// to 15 show as 0 to 7, as on the Linux terminal.
std::uint16_t consoleAttribute(int pcForeground, int pcBackground);

}  // namespace kz417
