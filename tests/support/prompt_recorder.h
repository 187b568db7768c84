#pragma once

#include <vector>

#include "console/keyboard.h"
#include "console/screen_console.h"
#include "support/test_doubles.h"

namespace kz417::testing {

// Hands out a ScriptedKeyboard's keys and keeps a copy of the screen as it
// stood when each answer began to be typed: the question as the operator saw
// it, prompt written and nothing typed yet.
class PromptRecorder : public Keyboard {
 public:
  PromptRecorder(const ScreenConsole& screen, ScriptedKeyboard& script) : screen_(screen), script_(script) {}
  Key nextKey() override;
  void dropTypeahead() override { script_.dropTypeahead(); }

  std::vector<ScreenConsole> prompts;

 private:
  const ScreenConsole& screen_;
  ScriptedKeyboard& script_;
  bool answerStarts_ = true;
};

// The 25 rows of a screen without their trailing blanks.
std::vector<std::string> screenRowTexts(const ScreenConsole& screen);

}  // namespace kz417::testing
