#pragma once

#include <cstddef>
#include <string>

#include "console/key.h"

namespace kz417 {

// The answer line while the operator types it. It knows nothing of the
// screen: the echo (answer_echo.h) shows it after every key.
struct AnswerLine {
  std::string text;          // the typed characters, at most maximumAnswerLength of them
  std::size_t position = 0;  // edit position: 0 is before the first character, text.size() behind the last
  bool insert = false;       // insert mode; off (the start of every answer) means typing overwrites
};

// What a key does to the answer line.
enum class EditAction {
  Type,            // the key's own character, at the edit position
  Finish,          // Enter: the line is complete
  DeleteBefore,    // Backspace
  DeleteAt,        // Del
  Left,
  Right,           // behind the last character it types a blank
  Home,
  End,
  WordLeft,
  WordRight,
  DeleteToEnd,
  DeleteLine,
  ToggleInsert,
  Tab,             // blanks up to the next multiple of 8, typed one by one
  FunctionKeyRow,  // Ctrl-T: the row of function-key numbers on row 25
  Break,           // Ctrl-C, Ctrl-Break: the run ends
  Ignore,          // F1 to F12, Ctrl-J
  ShowAgain,       // the terminal changed size: nothing typed
  Refuse,          // a key without a function here: a beep
};

struct KeyBinding {
  EditAction action;
  bool endsInsert;  // insert mode is switched off before the action
};

// The key table of the line editor.
KeyBinding keyBinding(Key key);

// What the caller must do after a key besides showing the line again.
enum class EditOutcome {
  Continue,
  Beep,            // the key was refused; the line is unchanged
  Finished,        // Enter
  Broken,          // Ctrl-C or Ctrl-Break
  FunctionKeyRow,  // Ctrl-T
};

// Applies one key to the answer line. Never touches the screen.
EditOutcome editLine(AnswerLine& line, Key key);

// A word for the word keys: a run of 0 to 9, A to Z and a to z.
bool isWordCharacter(char c);

}  // namespace kz417
