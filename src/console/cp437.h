#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

namespace kz417 {

// Written text, as plans, records and command lines hold it.

// The characters of UTF-8 text; nothing when it is not strict UTF-8
// (overlong forms, surrogates and cut sequences are not).
std::optional<std::u32string> decodeUtf8(std::string_view text);

// The character of a byte in Windows-1252, the "ANSI" that Notepad saves in
// western Europe; nothing for its five unused bytes.
std::optional<char32_t> windows1252Character(std::uint8_t byte);

// A character in UTF-8.
std::string utf8Of(char32_t character);

// Character codes written as text: ASCII as itself, the codes from 127 by
// their glyph in UTF-8, so that decoding and cp437Code give them back.
std::string cp437AsUtf8(std::string_view codes);

}  // namespace kz417
