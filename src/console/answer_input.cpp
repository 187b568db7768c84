// Placeholder until the line editor lands: takes keys up to Enter.
#include "console/answer_input.h"

#include "console/operator_console.h"

namespace kz417 {

std::string readAnswer(OperatorConsole& console) {
  std::string line;
  for (;;) {
    console.display.show(console.screen);
    Key key = console.keyboard.nextKey();
    if (key == characterKey(13)) break;
    if (isCharacterKey(key)) {
      line.push_back(static_cast<char>(characterCode(key)));
      console.screen.writeCharacter(characterCode(key));
    }
  }
  console.screen.lineBreak();
  return cutAnswer(line).value_or("");
}

std::optional<std::string> cutAnswer(std::string_view line) { return std::string(line); }

std::string upperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

}  // namespace kz417
