#pragma once

namespace kz417 {

class ScreenConsole;

// Where the operator sees the screen model. The core calls show() whenever
// the operator must see the screen as it now stands (before waiting for a
// key, before a download); a display draws only what changed.
class Display {
 public:
  virtual ~Display() = default;
  virtual void show(const ScreenConsole& screen) = 0;
  virtual void beep() = 0;
};

}  // namespace kz417
