#pragma once

#include "console/display.h"
#include "console/keyboard.h"
#include "console/screen_console.h"

namespace kz417 {

// What every question works with: the screen model, where it is shown, and
// where the operator's keys come from.
struct OperatorConsole {
  ScreenConsole& screen;
  Display& display;
  Keyboard& keyboard;
};

}  // namespace kz417
