/*
 * Converts characters between one-byte code page 437 codes, Unicode code points, UTF-8 text,
 * Windows-1252 bytes and key values. Two constant tables hold the glyphs outside ASCII, and the
 * way back from glyph to code searches through the forward lookup, so one set of tables serves
 * both directions. Typed characters pass through that search to become keys; stored codes pass
 * through the forward lookup and the UTF-8 encoder to become text. The functions keep no state
 * between calls, so their order is free.
 */
#include "console/cp437.h"

#include <array>

namespace kz417 {

namespace {

// Codes 0 to 31, then 127 to 255; 32 to 126 are ASCII.
constexpr std::array<char32_t, 32> controlGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// Indexed by code minus 127, so the order is the meaning: code 225 reads entry 98, U+00DF.
constexpr std::array<char32_t, 129> upperGlyphs = {
    U'\u2302',  // 127, the house
    // 128 to 143
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 144 to 159
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // 160 to 175
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // 176 to 191: shades and box drawing
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // 192 to 207
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // 208 to 223: box drawing and blocks
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // 224 to 239: Greek and mathematics
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // 240 to 255
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

}  // namespace

char32_t cp437Glyph(std::uint8_t code) {
  if (code < controlGlyphs.size()) return controlGlyphs[code];
  if (code < 127) return code;
  return upperGlyphs[code - 127];
}

// The loop starts at 1 because code 0 shows the same blank as 32, which the ASCII test has already
// answered.
std::optional<std::uint8_t> cp437Code(char32_t glyph) {
  if (glyph >= 32 && glyph < 127) return static_cast<std::uint8_t>(glyph);
  // Look-alikes an operator's keyboard may send for the same glyph.
  if (glyph == U'\u03B2') return 0xE1;  // beta for sharp s
  // The table holds U+00B5 at this code, so the search alone would miss U+03BC. Converting back
  // gives U+00B5.
  if (glyph == U'\u03BC') return 0xE6;  // Greek mu for the micro sign
  // An int counter, since an 8-bit one would wrap from 255 to 0 and never end the loop.
  for (int code = 1; code < 256; ++code) {
    if (code >= 32 && code < 127) continue;
    if (cp437Glyph(static_cast<std::uint8_t>(code)) == glyph) return static_cast<std::uint8_t>(code);
  }
  return std::nullopt;
}

// Backspace is tested first, or 127 would pass as an ASCII character and be typed. The house glyph
// U+2302 does reach key 127 through the search, while U+266A has code 13 and would act as Enter,
// so it becomes Unknown.
Key keyFromCharacter(char32_t character) {
  if (character == 127) return characterKey(8);  // the Backspace key of most terminals
  if (character < 128) return characterKey(static_cast<unsigned char>(character));
  const auto code = cp437Code(character);
  // A glyph of a control code would act as that control key (the note for
  // Enter): only glyphs of printable codes are typed.
  if (!code || *code < 32) return Key::Unknown;
  return characterKey(*code);
}

}  // namespace kz417

namespace kz417 {

// One bad sequence rejects the whole text; empty text gives an empty result, not nothing. The
// bytes E2 82 AC collect 2, then 0x82, then 0x20AC.
std::optional<std::u32string> decodeUtf8(std::string_view text) {
  std::u32string characters;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
      characters += static_cast<char32_t>(lead);
      ++at;
      continue;
    }
    std::size_t length = 0;
    char32_t character = 0;
    char32_t least = 0;  // below it, the form is overlong
    // The high bits of the lead byte give the length. A continuation byte in lead position matches
    // no form and is refused.
    if ((lead & 0xE0) == 0xC0) {
      length = 2, character = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, character = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, character = lead & 0x07, least = 0x10000;
    } else {
      return std::nullopt;
    }
    // Checked before the continuation bytes are read, so a sequence cut off at the end never reads
    // past the text.
    if (text.size() - at < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      character = (character << 6) | (next & 0x3F);
    }
    // C0 80 decodes to 0, below its least value 0x80, and is refused. Leads F5 to F7 pass the mask
    // above but end up beyond 0x10FFFF here.
    if (character < least || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) return std::nullopt;
    characters += character;
    at += length;
  }
  return characters;
}

std::optional<char32_t> windows1252Character(std::uint8_t byte) {
  // 0x80 to 0x9F; the rest is ISO 8859-1, that is the byte itself.
  constexpr std::array<char32_t, 32> fromHex80 = {
      U'\u20AC', 0,         U'\u201A', U'\u0192', U'\u201E', U'\u2026', U'\u2020', U'\u2021',
      U'\u02C6', U'\u2030', U'\u0160', U'\u2039', U'\u0152', 0,         U'\u017D', 0,
      0,         U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2022', U'\u2013', U'\u2014',
      U'\u02DC', U'\u2122', U'\u0161', U'\u203A', U'\u0153', 0,         U'\u017E', U'\u0178',
  };
  if (byte < 0x80 || byte >= 0xA0) return static_cast<char32_t>(byte);
  const char32_t character = fromHex80[byte - 0x80];
  // Zero marks an unused byte; a real byte 0 has already returned as itself.
  if (character == 0) return std::nullopt;
  return character;
}

// The caller must pass a valid code point, as neither surrogates nor the upper limit are checked.
// U+00E9 takes the two-byte form: 0xC0 with 3, 0x80 with 0x29, giving C3 A9.
std::string utf8Of(char32_t character) {
  std::string text;
  if (character < 0x80) {
    text += static_cast<char>(character);
  } else if (character < 0x800) {
    text += static_cast<char>(0xC0 | (character >> 6));
    text += static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    text += static_cast<char>(0xE0 | (character >> 12));
    text += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (character & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (character >> 18));
    text += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (character & 0x3F));
  }
  return text;
}

// Codes below 32 stay control bytes here instead of turning into their glyphs, so a line feed
// remains one.
std::string cp437AsUtf8(std::string_view codes) {
  std::string text;
  for (const char c : codes) {
    // Where char is signed, codes from 128 would compare as negative and be copied as raw bytes
    // without this cast.
    const auto code = static_cast<std::uint8_t>(c);
    text += code < 127 ? std::string(1, c) : utf8Of(cp437Glyph(code));
  }
  return text;
}

}  // namespace kz417
