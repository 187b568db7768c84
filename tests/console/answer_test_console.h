#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/display.h"
#include "console/operator_console.h"
#include "console/screen_console.h"
#include "support/test_doubles.h"

namespace kz417::testing {

// Every screen as the operator was shown it, and the beeps.
class RecordingDisplay : public Display {
 public:
  void show(const ScreenConsole& screen) override { shown.push_back(screen); }
  void beep() override { ++beeps; }
  std::vector<ScreenConsole> shown;
  int beeps = 0;
};

// Typed text or one named key, so that scripts read like the keys pressed.
using Stroke = std::variant<std::string_view, Key>;

inline constexpr Key enterKey = characterKey(13);
inline constexpr Key escKey = characterKey(27);
constexpr Key ctrl(char letter) { return characterKey(static_cast<unsigned char>(letter - '@')); }

struct AnswerConsole {
  ScreenConsole screen;
  RecordingDisplay display;
  ScriptedKeyboard keyboard;
  OperatorConsole console{screen, display, keyboard};

  void press(std::initializer_list<Stroke> strokes) {
    for (const Stroke& stroke : strokes) {
      if (const auto* text = std::get_if<std::string_view>(&stroke))
        keyboard.type(*text);
      else
        keyboard.press(std::get<Key>(stroke));
    }
  }
};

}  // namespace kz417::testing
