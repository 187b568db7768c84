#pragma once

#include <vector>

namespace kz417 {

class ScreenConsole;
struct AnswerLine;

// The answer line as it stands on the screen. It is written from where the
// answer started by the writing rules, so it wraps at column 80 and scrolls
// rows 1 to 24; the start moves up with every scroll it causes.
class AnswerEcho {
 public:
  // The answer starts at the cursor; from the pending position, in column 1
  // of the next row.
  explicit AnswerEcho(ScreenConsole& screen);

  // Shows the whole line and puts the cursor at its edit position.
  void draw(const AnswerLine& line);

 private:
  struct Place {
    int row;
    int column;
  };

  ScreenConsole& screen_;
  Place start_;
  std::vector<Place> drawn_;  // where each character of the last drawn line stands
};

}  // namespace kz417
