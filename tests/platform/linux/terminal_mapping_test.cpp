// What the terminal adapter turns cells and keys into: glyphs, colours and
// the keys the line editor sees.
#include <curses.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "platform/linux/terminal.h"
#include "platform/linux/terminal_keys.h"

namespace kz417 {
namespace {

TEST(Cp437, GlyphsOfTheCodePage) {
  const std::pair<int, char32_t> cases[] = {
      {0x00, U' '},       // code 0 shows as a blank
      {0x01, U'\u263A'},  // white smiling face
      {0x03, U'\u2665'},  // heart
      {0x0D, U'\u266A'},  // note: a glyph, not a carriage return
      {0x1A, U'\u2192'},  // right arrow
      {0x1F, U'\u25BC'},  // down triangle
      {0x20, U' '},
      {0x41, U'A'},
      {0x7E, U'~'},
      {0x7F, U'\u2302'},  // house
      {0x80, U'\u00C7'},  // C cedilla
      {0x82, U'\u00E9'},  // e acute
      {0x9E, U'\u20A7'},  // peseta
      {0xB0, U'\u2591'},  // light shade
      {0xC4, U'\u2500'},  // horizontal line
      {0xC9, U'\u2554'},  // double top-left corner
      {0xDB, U'\u2588'},  // full block
      {0xDF, U'\u2580'},  // upper half block
      {0xE1, U'\u00DF'},  // sharp s
      {0xE6, U'\u00B5'},  // micro
      {0xF8, U'\u00B0'},  // degree
      {0xFE, U'\u25A0'},  // black square
      {0xFF, U'\u00A0'},  // no-break space
  };
  for (const auto& [code, glyph] : cases) EXPECT_EQ(cp437Glyph(static_cast<std::uint8_t>(code)), glyph) << code;
}

TEST(Cp437, EveryCodeButZeroComesBackFromItsGlyphAndNoGlyphIsShared) {
  std::set<char32_t> seen;
  for (int code = 1; code < 256; ++code) {
    const char32_t glyph = cp437Glyph(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(seen.insert(glyph).second) << "glyph of " << code << " appears twice";
    EXPECT_EQ(cp437Code(glyph), code) << code;
  }
}

TEST(Cp437, CharactersOutsideTheCodePageHaveNoCode) {
  for (char32_t glyph : {U'\u20AC', U'\u00E3', U'\u4E2D', U'\U0001F600', U'\0'})
    EXPECT_FALSE(cp437Code(glyph).has_value()) << static_cast<unsigned>(glyph);
  EXPECT_EQ(cp437Code(U'\u03B2'), 0xE1);  // a Greek beta types the sharp s it looks like
}

TEST(CursesStyle, PcPaletteToCursesColours) {
  struct Case {
    int foreground, background, terminalColours;
    CursesStyle expected;
  };
  const Case cases[] = {
      {7, 0, 256, {COLOR_WHITE, COLOR_BLACK, false, false}},      // normal text
      {15, 0, 256, {COLOR_WHITE + 8, COLOR_BLACK, false, false}}, // highlighted words
      {15, 1, 256, {COLOR_WHITE + 8, COLOR_BLUE, false, false}},  // the bars
      {15, 1, 8, {COLOR_WHITE, COLOR_BLUE, true, false}},         // bright as bold
      {15, 1, 16, {COLOR_WHITE + 8, COLOR_BLUE, false, false}},
      {1, 4, 256, {COLOR_BLUE, COLOR_RED, false, false}},
      {3, 6, 256, {COLOR_CYAN, COLOR_YELLOW, false, false}},      // PC 6 is brown
      {2, 5, 256, {COLOR_GREEN, COLOR_MAGENTA, false, false}},
      {14, 0, 256, {COLOR_YELLOW + 8, COLOR_BLACK, false, false}},
      {8, 0, 8, {COLOR_BLACK, COLOR_BLACK, true, false}},          // dark grey
      {20, 0, 256, {COLOR_RED, COLOR_BLACK, false, true}},         // 16 lower, blinking
      {31, 9, 256, {COLOR_WHITE + 8, COLOR_BLUE, false, true}},    // background 9 shows as 1
      {31, 15, 8, {COLOR_WHITE, COLOR_WHITE, true, true}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cursesStyle(c.foreground, c.background, c.terminalColours), c.expected)
        << c.foreground << " on " << c.background << " with " << c.terminalColours << " colours";
}

TEST(CursesKeys, DecodedKeysToLineEditorKeys) {
  const int ctrlLeftCode = KEY_MAX + 7;  // as key_defined might answer for kLFT5
  const std::map<int, Key> extended = {{ctrlLeftCode, Key::CtrlLeft}, {KEY_MAX + 9, Key::CtrlEnd}};
  const std::pair<int, Key> cases[] = {
      {KEY_LEFT, Key::Left},       {KEY_RIGHT, Key::Right},        {KEY_UP, Key::Up},
      {KEY_DOWN, Key::Down},       {KEY_HOME, Key::Home},          {KEY_END, Key::End},
      {KEY_DC, Key::Delete},       {KEY_IC, Key::Insert},          {KEY_PPAGE, Key::PageUp},
      {KEY_NPAGE, Key::PageDown},  {KEY_BACKSPACE, characterKey(8)}, {KEY_ENTER, characterKey(13)},
      {KEY_F(1), Key::F1},         {KEY_F(10), Key::F10},          {KEY_F(12), Key::F12},
      {KEY_F(13), Key::Unknown},   // Shift-F1 on xterm
      {KEY_BREAK, Key::Break},     {KEY_RESIZE, Key::Resize},      {KEY_BTAB, Key::Unknown},
      {KEY_SLEFT, Key::Unknown},   {ctrlLeftCode, Key::CtrlLeft},  {KEY_MAX + 9, Key::CtrlEnd},
      {KEY_MAX + 8, Key::Unknown},
  };
  for (const auto& [code, key] : cases) EXPECT_EQ(keyFromCursesCode(code, extended), key) << code;
}

TEST(CursesKeys, TypedCharactersToLineEditorKeys) {
  const std::pair<char32_t, Key> cases[] = {
      {U'a', characterKey('a')},
      {U' ', characterKey(' ')},
      {3, characterKey(3)},          // Ctrl-C is a key
      {13, characterKey(13)},        // Enter
      {10, characterKey(10)},        // Ctrl-J
      {28, characterKey(28)},        // Ctrl-\ .
      {127, characterKey(8)},        // the Backspace key sends DEL
      {U'\u00E9', characterKey(0x82)},
      {U'\u2588', characterKey(0xDB)},
      {U'\u2302', characterKey(0x7F)},  // the house is a printable glyph
      {U'\u00A0', characterKey(0xFF)},
      {U'\u20AC', Key::Unknown},     // no CP437 code
      {U'\u266A', Key::Unknown},     // the glyph of 13 must not act as Enter
      {U'\u263A', Key::Unknown},
  };
  for (const auto& [character, key] : cases)
    EXPECT_EQ(keyFromCharacter(character), key) << static_cast<unsigned>(character);
}

TEST(CursesKeys, SequencesTerminfoDidNotDecode) {
  struct Case {
    std::string_view parameters;
    char final;
    Key key;
  };
  const Case cases[] = {
      {"1", '~', Key::Home},          {"7", '~', Key::Home},        {"4", '~', Key::End},
      {"8", '~', Key::End},           {"1;5", 'D', Key::CtrlLeft},  {"1;5", 'C', Key::CtrlRight},
      {"1;5", 'F', Key::CtrlEnd},     {"1;5", 'H', Key::CtrlHome},  {"5;5", '~', Key::CtrlPageUp},
      {"6;5", '~', Key::CtrlPageDown},
      {"1;3", 'D', Key::Unknown},     // Alt-Left
      {"1;2", 'C', Key::Unknown},     // Shift-Right
      {"1;6", 'D', Key::Unknown},     // Ctrl-Shift-Left
      {"", 'D', Key::Left},           // a plain Left, in case terminfo knew only another form
      {"", 'H', Key::Home},           // xterm's Home outside application mode
      {"4", '~', Key::End},
      {"200", '~', Key::Unknown},     // start of a paste
      {"11", '~', Key::Unknown},
  };
  for (const Case& c : cases)
    EXPECT_EQ(keyFromUndecodedSequence(c.parameters, c.final), c.key) << c.parameters << c.final;
}

// The dialogue and the live view know the same sequences: a Home that
// scrolls the view moves the dialogue's cursor too.
TEST(CursesKeys, SequencesAreTheLiveViewsToo) {
  for (const std::string_view parameters : {"", "1", "2", "3", "4", "5", "6", "7", "8", "11", "23"}) {
    for (const char final : std::string_view("ABCDHF~")) {
      TerminalKeys view;
      const std::vector<Key> viewed = view.feed("\x1b[" + std::string(parameters) + final);
      ASSERT_EQ(viewed.size(), 1U);
      EXPECT_EQ(keyFromUndecodedSequence(parameters, final), viewed.front()) << parameters << final;
    }
  }
}

}  // namespace
}  // namespace kz417
