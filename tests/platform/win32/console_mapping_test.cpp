// What the Windows console adapter turns cells and key events into: the
// console's character attributes, and the keys the line editor sees.
#include <gtest/gtest.h>

#include "platform/win32/console_mapping.h"

namespace kz417 {
namespace {

using namespace console_keys;

TEST(ConsoleAttribute, PcColoursAreTheConsolesOwn) {
  struct Case {
    int foreground, background;
    std::uint16_t attribute;
  };
  const Case cases[] = {
      {7, 0, 0x07},    // normal text: grey on black
      {15, 0, 0x0F},   // highlighted words
      {15, 1, 0x1F},   // the bars: white on blue
      {1, 4, 0x41},    // PC 1 is blue, 4 red, as the console numbers them
      {6, 3, 0x36},    // brown on cyan
      {14, 7, 0x7E},
      {0, 0, 0x00},
      {23, 0, 0x07},   // 16 to 31 blink: the console has no blinking
      {31, 1, 0x1F},
      {15, 9, 0x1F},   // backgrounds 8 to 15 show as 0 to 7
      {7, 15, 0x77},
  };
  for (const Case& c : cases)
    EXPECT_EQ(consoleAttribute(c.foreground, c.background), c.attribute) << c.foreground << " on " << c.background;
}

constexpr std::uint32_t ctrl = leftCtrl;
constexpr std::uint16_t letterC = 'C';

TEST(ConsoleKeys, KeyPressesAsTheLineEditorSeesThem) {
  struct Case {
    const char* what;
    ConsoleKeyEvent event;
    std::optional<Key> key;
  };
  const Case cases[] = {
      {"a", {true, 'A', u'a', 0}, characterKey('a')},
      {"A", {true, 'A', u'A', shift}, characterKey('A')},
      {"Enter", {true, 0x0D, u'\r', 0}, characterKey(13)},
      {"Enter on the keypad", {true, 0x0D, u'\r', enhancedKey}, characterKey(13)},
      {"Ctrl-J", {true, 'J', u'\n', ctrl}, characterKey(10)},
      {"Ctrl-Enter", {true, 0x0D, u'\n', ctrl}, characterKey(10)},
      {"Backspace", {true, back, u'\b', 0}, characterKey(8)},
      {"Ctrl-Backspace", {true, back, 0x7F, ctrl}, characterKey(8)},
      {"Tab", {true, 0x09, u'\t', 0}, characterKey(9)},
      {"Shift-Tab", {true, 0x09, u'\t', shift}, Key::Unknown},
      {"Esc", {true, 0x1B, 0x1B, 0}, characterKey(27)},
      // Processed input off: Ctrl-C is a key, and so is Ctrl-Break.
      {"Ctrl-C", {true, letterC, 0x03, ctrl}, characterKey(3)},
      {"Ctrl-C, right Ctrl", {true, letterC, 0x03, rightCtrl}, characterKey(3)},
      {"Ctrl-Break", {true, cancel, 0x03, ctrl | enhancedKey}, Key::Break},
      {"Ctrl-S", {true, 'S', 0x13, ctrl}, characterKey(19)},
      {"Ctrl-Z", {true, 'Z', 0x1A, ctrl}, characterKey(26)},
      {"Ctrl-T", {true, 'T', 0x14, ctrl}, characterKey(20)},
      {"Ctrl-\\", {true, 0xDC, 0x1C, ctrl}, characterKey(28)},
      {"Ctrl-]", {true, 0xDD, 0x1D, ctrl}, characterKey(29)},
      // The editing keys, grey or on the keypad without Num Lock.
      {"Left", {true, left, 0, enhancedKey}, Key::Left},
      {"Left on the keypad", {true, left, 0, 0}, Key::Left},
      {"Right", {true, right, 0, enhancedKey}, Key::Right},
      {"Up", {true, up, 0, enhancedKey}, Key::Up},
      {"Down", {true, down, 0, enhancedKey}, Key::Down},
      {"Home", {true, home, 0, enhancedKey}, Key::Home},
      {"End on the keypad", {true, end, 0, 0}, Key::End},
      {"Page Up", {true, prior, 0, enhancedKey}, Key::PageUp},
      {"Page Down", {true, next, 0, enhancedKey}, Key::PageDown},
      {"Insert", {true, insert, 0, enhancedKey}, Key::Insert},
      {"Delete", {true, del, 0, enhancedKey}, Key::Delete},
      {"Ctrl-Left", {true, left, 0, ctrl | enhancedKey}, Key::CtrlLeft},
      {"Ctrl-Right", {true, right, 0, rightCtrl | enhancedKey}, Key::CtrlRight},
      {"Ctrl-Home", {true, home, 0, ctrl | enhancedKey}, Key::CtrlHome},
      {"Ctrl-End", {true, end, 0, ctrl | enhancedKey}, Key::CtrlEnd},
      {"Ctrl-Page Up", {true, prior, 0, ctrl}, Key::CtrlPageUp},
      {"Ctrl-Page Down", {true, next, 0, ctrl}, Key::CtrlPageDown},
      {"Ctrl-Up has no function", {true, up, 0, ctrl | enhancedKey}, Key::Unknown},
      {"Shift-Left", {true, left, 0, shift | enhancedKey}, Key::Unknown},
      {"Alt-Left", {true, left, 0, leftAlt | enhancedKey}, Key::Unknown},
      {"F1", {true, f1, 0, 0}, Key::F1},
      {"F12", {true, f12, 0, 0}, Key::F12},
      {"Shift-F1", {true, f1, 0, shift}, Key::Unknown},
      // Num Lock on: the keypad types digits.
      {"keypad 4", {true, 0x64, u'4', 0}, characterKey('4')},
      // Characters by their CP437 code; none for those outside it.
      {"e acute", {true, 0xDE, u'\u00E9', 0}, characterKey(0x82)},
      {"pound", {true, '3', u'\u00A3', shift}, characterKey(0x9C)},
      {"euro", {true, 'E', u'\u20AC', rightAlt | leftCtrl}, Key::Unknown},
      {"AltGr-Q types @", {true, 'Q', u'@', rightAlt | leftCtrl}, characterKey('@')},
      {"Alt-x", {true, 'X', u'x', leftAlt}, Key::Unknown},
      {"the glyph of a control code", {true, 0, u'\u263A', 0}, Key::Unknown},
      {"first half beyond the BMP", {true, 0, 0xD83D, 0}, Key::Unknown},
      {"second half beyond the BMP", {true, 0, 0xDE00, 0}, std::nullopt},
      // No key of their own.
      {"Shift alone", {true, 0x10, 0, shift}, std::nullopt},
      {"Ctrl alone", {true, 0x11, 0, ctrl}, std::nullopt},
      {"Caps Lock", {true, 0x14, 0, 0}, std::nullopt},
      {"a released", {false, 'A', u'a', 0}, std::nullopt},
      {"Ctrl-Break released", {false, cancel, 0x03, ctrl}, std::nullopt},
      // Alt and a code on the keypad: the character comes as Alt lets go.
      {"Alt-130 typed", {false, menu, u'\u00E9', 0}, characterKey(0x82)},
      {"Alt released alone", {false, menu, 0, 0}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(keyFromConsoleEvent(c.event), c.key) << c.what;
}

}  // namespace
}  // namespace kz417
