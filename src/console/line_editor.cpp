#include "console/line_editor.h"

#include <algorithm>
#include <array>

#include "console/answer_input.h"

namespace kz417 {

namespace {

// Ctrl-A is code 1 ... Ctrl-Z 26, Ctrl-[ 27 (Esc) ... Ctrl-_ 31.
constexpr Key ctrl(char letter) { return characterKey(static_cast<unsigned char>(letter - '@')); }

struct KeyTableEntry {
  Key key;
  KeyBinding binding;
};

using enum EditAction;

// Every key with a function other than the printable codes 32 to 255, which
// are all typed. A key not listed beeps. Enter, Backspace, Tab and Esc are
// the same codes as Ctrl-M, Ctrl-H, Ctrl-I and Ctrl-[.
constexpr std::array keyTable{
    // Ctrl letters taken like typed characters and shown with their glyphs
    KeyTableEntry{ctrl('A'), {Type, false}},
    KeyTableEntry{ctrl('D'), {Type, false}},
    KeyTableEntry{ctrl('O'), {Type, false}},
    KeyTableEntry{ctrl('P'), {Type, false}},
    KeyTableEntry{ctrl('Q'), {Type, false}},
    KeyTableEntry{ctrl('S'), {Type, false}},
    KeyTableEntry{ctrl('V'), {Type, false}},
    KeyTableEntry{ctrl('W'), {Type, false}},
    KeyTableEntry{ctrl('X'), {Type, false}},
    KeyTableEntry{ctrl('Y'), {Type, false}},
    KeyTableEntry{ctrl('Z'), {Type, false}},

    KeyTableEntry{ctrl('M'), {Finish, true}},  // Enter
    KeyTableEntry{ctrl('H'), {DeleteBefore, false}},  // Backspace
    KeyTableEntry{Key::Delete, {DeleteAt, false}},
    KeyTableEntry{Key::Left, {Left, true}},
    KeyTableEntry{ctrl(']'), {Left, true}},
    KeyTableEntry{Key::Right, {Right, true}},
    KeyTableEntry{ctrl('\\'), {Right, true}},
    KeyTableEntry{Key::Home, {Home, true}},
    KeyTableEntry{ctrl('K'), {Home, true}},
    KeyTableEntry{Key::End, {End, true}},
    KeyTableEntry{ctrl('N'), {End, true}},
    KeyTableEntry{Key::CtrlLeft, {WordLeft, true}},
    KeyTableEntry{ctrl('B'), {WordLeft, true}},
    KeyTableEntry{Key::CtrlRight, {WordRight, true}},
    KeyTableEntry{ctrl('F'), {WordRight, true}},
    KeyTableEntry{Key::CtrlEnd, {DeleteToEnd, true}},
    KeyTableEntry{ctrl('E'), {DeleteToEnd, true}},
    KeyTableEntry{ctrl('['), {DeleteLine, true}},  // Esc
    KeyTableEntry{ctrl('U'), {DeleteLine, true}},
    KeyTableEntry{Key::Insert, {ToggleInsert, false}},
    KeyTableEntry{ctrl('R'), {ToggleInsert, false}},
    KeyTableEntry{ctrl('I'), {Tab, false}},  // Tab
    KeyTableEntry{ctrl('T'), {FunctionKeyRow, false}},
    KeyTableEntry{ctrl('C'), {Break, true}},
    KeyTableEntry{Key::Break, {Break, true}},

    KeyTableEntry{ctrl('J'), {Ignore, true}},
    KeyTableEntry{Key::F1, {Ignore, false}},
    KeyTableEntry{Key::F2, {Ignore, false}},
    KeyTableEntry{Key::F3, {Ignore, false}},
    KeyTableEntry{Key::F4, {Ignore, false}},
    KeyTableEntry{Key::F5, {Ignore, false}},
    KeyTableEntry{Key::F6, {Ignore, false}},
    KeyTableEntry{Key::F7, {Ignore, false}},
    KeyTableEntry{Key::F8, {Ignore, false}},
    KeyTableEntry{Key::F9, {Ignore, false}},
    KeyTableEntry{Key::F10, {Ignore, false}},
    KeyTableEntry{Key::F11, {Ignore, false}},
    KeyTableEntry{Key::F12, {Ignore, false}},
    KeyTableEntry{Key::Resize, {ShowAgain, false}},
};

constexpr std::size_t tabWidth = 8;

// A character typed at the edit position; false when the line is full.
bool typeCharacter(AnswerLine& line, char c) {
  if (line.insert || line.position == line.text.size()) {
    if (line.text.size() >= maximumAnswerLength) return false;
    line.text.insert(line.position, 1, c);
  } else {
    line.text[line.position] = c;
  }
  ++line.position;
  return true;
}

bool wordBefore(const std::string& text, std::size_t position) {
  return position > 0 && isWordCharacter(text[position - 1]);
}

bool wordAt(const std::string& text, std::size_t position) {
  return position < text.size() && isWordCharacter(text[position]);
}

// The start of the word before the edit position, or of the word the edit
// position stands in. Where no word lies before it, the edit position stays.
std::size_t startOfWordBefore(const std::string& text, std::size_t position) {
  std::size_t p = position;
  while (p > 0 && !wordBefore(text, p)) --p;
  if (p == 0) return position;
  while (wordBefore(text, p)) --p;
  return p;
}

// The start of the next word; where no word follows, the edit position stays.
std::size_t startOfNextWord(const std::string& text, std::size_t position) {
  std::size_t p = position;
  while (wordAt(text, p)) ++p;
  while (p < text.size() && !wordAt(text, p)) ++p;
  return p < text.size() ? p : position;
}

}  // namespace

bool isWordCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

KeyBinding keyBinding(Key key) {
  if (isCharacterKey(key) && characterCode(key) >= 32) return {Type, false};
  const auto* entry =
      std::find_if(keyTable.begin(), keyTable.end(), [key](const KeyTableEntry& e) { return e.key == key; });
  return entry != keyTable.end() ? entry->binding : KeyBinding{Refuse, false};
}

EditOutcome editLine(AnswerLine& line, Key key) {
  const KeyBinding binding = keyBinding(key);
  if (binding.endsInsert) line.insert = false;
  std::string& text = line.text;
  switch (binding.action) {
    case Type:
      return typeCharacter(line, static_cast<char>(characterCode(key))) ? EditOutcome::Continue : EditOutcome::Beep;
    case Finish:
      return EditOutcome::Finished;
    case DeleteBefore:
      // At position 0 the character under the cursor goes instead.
      if (line.position > 0) {
        --line.position;
        text.erase(line.position, 1);
      } else if (!text.empty()) {
        text.erase(0, 1);
      }
      return EditOutcome::Continue;
    case DeleteAt:
      if (line.position < text.size()) text.erase(line.position, 1);
      return EditOutcome::Continue;
    case Left:
      if (line.position > 0) --line.position;
      return EditOutcome::Continue;
    case Right:
      if (line.position < text.size()) {
        ++line.position;
        return EditOutcome::Continue;
      }
      return typeCharacter(line, ' ') ? EditOutcome::Continue : EditOutcome::Beep;
    case Home:
      line.position = 0;
      return EditOutcome::Continue;
    case End:
      line.position = text.size();
      return EditOutcome::Continue;
    case WordLeft:
      line.position = startOfWordBefore(text, line.position);
      return EditOutcome::Continue;
    case WordRight:
      line.position = startOfNextWord(text, line.position);
      return EditOutcome::Continue;
    case DeleteToEnd:
      text.erase(line.position);
      return EditOutcome::Continue;
    case DeleteLine:
      text.clear();
      line.position = 0;
      return EditOutcome::Continue;
    case ToggleInsert:
      line.insert = !line.insert;
      return EditOutcome::Continue;
    case Tab:
      // Blanks typed one by one: they overwrite or insert as any character,
      // and the first one that does not fit stops the tab with a beep.
      do {
        if (!typeCharacter(line, ' ')) return EditOutcome::Beep;
      } while (line.position % tabWidth != 0);
      return EditOutcome::Continue;
    case FunctionKeyRow:
      return EditOutcome::FunctionKeyRow;
    case Break:
      return EditOutcome::Broken;
    case Ignore:
    case ShowAgain:
      return EditOutcome::Continue;
    case Refuse:
      return EditOutcome::Beep;
  }
  return EditOutcome::Beep;
}

}  // namespace kz417
