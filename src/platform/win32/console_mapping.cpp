#include "platform/win32/console_mapping.h"

#include "console/cp437.h"

namespace kz417 {

namespace {

using namespace console_keys;

struct NamedKey {
  std::uint16_t virtualKey;
  Key plain;
  Key withCtrl;  // Unknown where the line editor has no Ctrl twin
};

// The editing keys by virtual key, so that the keypad's without Num Lock
// (the same virtual keys, no enhanced flag) act as the grey ones do.
constexpr NamedKey namedKeys[] = {
    {left, Key::Left, Key::CtrlLeft},          {right, Key::Right, Key::CtrlRight},
    {up, Key::Up, Key::Unknown},               {down, Key::Down, Key::Unknown},
    {home, Key::Home, Key::CtrlHome},          {end, Key::End, Key::CtrlEnd},
    {prior, Key::PageUp, Key::CtrlPageUp},     {next, Key::PageDown, Key::CtrlPageDown},
    {insert, Key::Insert, Key::Unknown},       {del, Key::Delete, Key::Unknown},
};

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::optional<Key> keyFromConsoleEvent(const ConsoleKeyEvent& event) {
  // A character typed as Alt and a code on the keypad comes with Alt's
  // release; every other release is no key.
  if (!event.keyDown) {
    if (event.virtualKey == menu && event.character != 0 && !isLowSurrogate(event.character))
      return isHighSurrogate(event.character) ? Key::Unknown : keyFromCharacter(event.character);
    return std::nullopt;
  }
  // Ctrl-Break: with processed input off it is a key like Ctrl-C.
  if (event.virtualKey == cancel) return Key::Break;

  const bool ctrl = (event.controlState & (leftCtrl | rightCtrl)) != 0;
  const bool alt = (event.controlState & (leftAlt | rightAlt)) != 0;
  const bool shifted = (event.controlState & shift) != 0;
  // AltGr is reported as right Alt with left Ctrl, and types characters.
  const bool altGr = (event.controlState & rightAlt) != 0 && (event.controlState & leftCtrl) != 0;

  // As on the Linux terminal, Shift and Alt make the editing and function
  // keys into keys without a function here.
  if (event.virtualKey >= f1 && event.virtualKey <= f12) {
    if (ctrl || alt || shifted) return Key::Unknown;
    return static_cast<Key>(static_cast<int>(Key::F1) + (event.virtualKey - f1));
  }
  for (const NamedKey& named : namedKeys) {
    if (named.virtualKey != event.virtualKey) continue;
    if (alt || shifted) return Key::Unknown;
    return ctrl ? named.withCtrl : named.plain;
  }

  // Shift, Ctrl, Alt, Caps Lock and the like alone type nothing.
  if (event.character == 0) return std::nullopt;
  if (isLowSurrogate(event.character)) return std::nullopt;
  // Nothing beyond the BMP is in code page 437; the high half stands for it.
  if (isHighSurrogate(event.character)) return Key::Unknown;
  if (alt && !altGr) return Key::Unknown;
  if (event.character == 9 && shifted) return Key::Unknown;  // Shift-Tab
  return keyFromCharacter(event.character);
}

std::uint16_t consoleAttribute(int pcForeground, int pcBackground) {
  return static_cast<std::uint16_t>((pcForeground & 15) | ((pcBackground & 7) << 4));
}

}  // namespace kz417
