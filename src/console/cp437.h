#pragma once

#include <cstdint>
#include <optional>

#include "console/key.h"

namespace kz417 {

// The PC code page 437 glyph of a character code as a Unicode code point.
// Codes 1 to 31 and 127 are the PC's glyphs (smileys, card suits, arrows,
// the house), not control codes; code 0 shows as a blank.
char32_t cp437Glyph(std::uint8_t code);

// The character code whose glyph is this code point (ASCII as itself), if
// code page 437 has one. Code 0 is never the answer.
std::optional<std::uint8_t> cp437Code(char32_t glyph);

// A character as the keyboard typed it: ASCII control codes and characters
// as themselves (127 is Backspace), other characters by their CP437 code; a
// character without one, or one that would read as a control code, is
// Unknown.
Key keyFromCharacter(char32_t character);

}  // namespace kz417
