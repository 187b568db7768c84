#pragma once

namespace kz417 {

// One key press as the line editor sees it. Values 0 to 255 are character
// codes as typed: CP437 glyph codes, and the control codes of the Ctrl
// letters (Ctrl-A is 1, Ctrl-H and Backspace are 8, Tab 9, Ctrl-J 10, Enter
// 13, Esc 27, Ctrl-\ 28, Ctrl-] 29, Ctrl-^ 30, Ctrl-_ 31). Keys that send no
// character have the named values above 255.
enum class Key : int {
  Delete = 256,
  Insert,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  CtrlLeft,
  CtrlRight,
  CtrlHome,
  CtrlEnd,
  CtrlPageUp,
  CtrlPageDown,
  Break,  // Ctrl-Break
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Resize,   // the terminal changed size: nothing typed, the screen is shown again
  Unknown,  // a key without a function here (Alt combinations, unmapped sequences)
};

constexpr Key characterKey(unsigned char code) { return static_cast<Key>(code); }

constexpr bool isCharacterKey(Key key) {
  return static_cast<int>(key) >= 0 && static_cast<int>(key) <= 255;
}

constexpr unsigned char characterCode(Key key) { return static_cast<unsigned char>(static_cast<int>(key)); }

}  // namespace kz417
