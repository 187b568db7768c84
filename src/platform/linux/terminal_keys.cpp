#include "platform/linux/terminal_keys.h"

namespace kz417 {
namespace {

constexpr char escape = '\x1b';

Key finalKey(char final) {
  switch (final) {
    case 'A':
      return Key::Up;
    case 'B':
      return Key::Down;
    case 'C':
      return Key::Right;
    case 'D':
      return Key::Left;
    case 'H':
      return Key::Home;
    case 'F':
      return Key::End;
    default:
      return Key::Unknown;
  }
}

// ESC [ n ~: the editing keypad by number (1 and 7 Home, 4 and 8 End on the
// Linux console and rxvt).
Key numberedKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return Key::Home;
    case 2:
      return Key::Insert;
    case 3:
      return Key::Delete;
    case 4:
    case 8:
      return Key::End;
    case 5:
      return Key::PageUp;
    case 6:
      return Key::PageDown;
    default:
      return Key::Unknown;
  }
}

// The control sequence after "ESC [": its length up to and with its final
// byte, or 0 while it is not complete.
std::size_t sequenceLength(std::string_view rest) {
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const auto byte = static_cast<unsigned char>(rest[i]);
    if (byte >= 0x40 && byte <= 0x7E) return i + 1;
    // Parameters and intermediates; anything else breaks the sequence off.
    if (byte < 0x20 || byte > 0x3F) return i + 1;
  }
  return 0;
}

Key controlSequenceKey(std::string_view sequence) {
  const char final = sequence.back();
  if (final != '~') return finalKey(final);
  // The first parameter; a modifier behind a ';' changes nothing here.
  int number = 0;
  for (char digit : sequence) {
    if (digit < '0' || digit > '9') break;
    number = number * 10 + (digit - '0');
    if (number > 1000) return Key::Unknown;
  }
  return numberedKey(number);
}

}  // namespace

std::vector<Key> TerminalKeys::feed(std::string_view bytes) {
  std::vector<Key> keys;
  std::string text = pending_ + std::string(bytes);
  pending_.clear();
  std::string_view rest = text;
  while (!rest.empty()) {
    if (rest.front() != escape) {
      keys.push_back(characterKey(static_cast<unsigned char>(rest.front())));
      rest.remove_prefix(1);
      continue;
    }
    if (rest.size() < 2) break;
    if (rest[1] == 'O') {
      if (rest.size() < 3) break;
      keys.push_back(finalKey(rest[2]));
      rest.remove_prefix(3);
      continue;
    }
    if (rest[1] != '[') {
      // Esc alone, or Alt with a key: nothing that scrolls.
      keys.push_back(characterKey(27));
      rest.remove_prefix(1);
      continue;
    }
    const std::size_t length = sequenceLength(rest.substr(2));
    if (length == 0) break;
    keys.push_back(controlSequenceKey(rest.substr(2, length)));
    rest.remove_prefix(2 + length);
  }
  // An endless sequence is noise, not a key to wait for.
  if (rest.size() <= 16) pending_ = std::string(rest);
  return keys;
}

}  // namespace kz417
