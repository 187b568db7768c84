#include "platform/linux/terminal_keys.h"

namespace kz417 {
namespace {

constexpr char escape = '\x1b';

// The keys by a sequence's final byte; and for ESC [ n ~, the editing
// keypad by number (1 and 7 Home, 4 and 8 End on the Linux console and
// rxvt).
struct KnownSequence {
  int number;  // the first parameter of a '~' sequence; 0 for the others
  char final;
  Key key;
};
constexpr KnownSequence knownSequences[] = {
    {0, 'A', Key::Up},     {0, 'B', Key::Down},   {0, 'C', Key::Right},    {0, 'D', Key::Left},
    {0, 'H', Key::Home},   {0, 'F', Key::End},    {1, '~', Key::Home},     {7, '~', Key::Home},
    {2, '~', Key::Insert}, {3, '~', Key::Delete}, {4, '~', Key::End},      {8, '~', Key::End},
    {5, '~', Key::PageUp}, {6, '~', Key::PageDown},
};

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

// A parameter's number; -1 when it is none or out of all reason.
int parameterNumber(std::string_view text) {
  if (text.empty() || text.size() > 4) return -1;
  int number = 0;
  for (char digit : text) {
    if (digit < '0' || digit > '9') return -1;
    number = number * 10 + (digit - '0');
  }
  return number;
}

}  // namespace

SequenceKey sequenceKey(std::string_view parameters, char final) {
  const std::size_t semicolon = parameters.find(';');
  const std::string_view first = parameters.substr(0, semicolon);
  SequenceKey found;
  if (semicolon != std::string_view::npos) {
    found.modifier = parameterNumber(parameters.substr(semicolon + 1));
    if (found.modifier < 1) return {};
  }
  // A letter's sequence may carry a first parameter ("ESC [ 1 ; 5 D"): the
  // letter alone names the key.
  const int number = final == '~' ? parameterNumber(first) : 0;
  for (const KnownSequence& known : knownSequences)
    if (known.number == number && known.final == final) found.key = known.key;
  return found.key == Key::Unknown ? SequenceKey{} : found;
}

Key withControl(Key key) {
  switch (key) {
    case Key::Left:
      return Key::CtrlLeft;
    case Key::Right:
      return Key::CtrlRight;
    case Key::Home:
      return Key::CtrlHome;
    case Key::End:
      return Key::CtrlEnd;
    case Key::PageUp:
      return Key::CtrlPageUp;
    case Key::PageDown:
      return Key::CtrlPageDown;
    default:
      return Key::Unknown;
  }
}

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
      keys.push_back(sequenceKey("", rest[2]).key);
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
    const std::string_view sequence = rest.substr(2, length);
    keys.push_back(sequenceKey(sequence.substr(0, length - 1), sequence.back()).key);
    rest.remove_prefix(2 + length);
  }
  // An endless sequence is noise, not a key to wait for.
  if (rest.size() <= 16) pending_ = std::string(rest);
  return keys;
}

}  // namespace kz417
