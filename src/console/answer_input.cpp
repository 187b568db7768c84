#include "console/answer_input.h"

#include <string>

#include "console/answer_echo.h"
#include "console/line_editor.h"
#include "console/operator_console.h"
#include "console/run_ended.h"

namespace kz417 {

namespace {

constexpr int functionKeyRow = 25;

// Ctrl-T: the numbers 1 to 10 in columns 1, 9 ... 73 over the status bar, or
// blanks when they stand there already. The screen itself remembers which,
// so the row goes away again at a later question too.
void toggleFunctionKeyRow(ScreenConsole& screen) {
  std::string numbers(screenColumns, ' ');
  for (std::size_t key = 1; key <= 10; ++key) {
    const std::string label = std::to_string(key);
    numbers.replace((key - 1) * 8, label.size(), label);
  }
  const bool shown = screen.rowText(functionKeyRow) == numbers;
  // The row ends in column 80, so the cursor is left pending: nothing scrolls.
  screen.moveCursor(functionKeyRow, 1);
  screen.writeText(shown ? std::string(screenColumns, ' ') : numbers);
}

// A changed terminal size is no key: the screen is shown again.
void waitForKey(OperatorConsole& console) {
  while (console.keyboard.nextKey() == Key::Resize) console.display.show(console.screen);
}

// Ctrl-C / Ctrl-Break: the run ends where the operator stands. The cursor
// stands at the edit position, where "*Break*" goes.
[[noreturn]] void endOnBreak(OperatorConsole& console) {
  ScreenConsole& screen = console.screen;
  console.keyboard.dropTypeahead();
  screen.setCursorShape(CursorShape::Hidden);
  screen.writeText("*Break*");
  screen.lineBreak();
  screen.writeText("Hit any key to return to system");
  console.display.show(screen);
  // Only a key pressed after the message counts.
  console.keyboard.dropTypeahead();
  waitForKey(console);
  screen.lineBreak();
  console.display.show(screen);
  throw RunEnded{0};
}

// Lets the operator edit one answer line until Enter; the cursor is then at
// column 1 of the row below the one it stood in.
std::string typeLine(OperatorConsole& console, std::string_view pretyped) {
  ScreenConsole& screen = console.screen;
  AnswerLine line;
  line.text = pretyped.substr(0, maximumAnswerLength);
  line.position = line.text.size();
  AnswerEcho echo(screen);
  for (;;) {
    echo.draw(line);
    screen.setCursorShape(line.insert ? CursorShape::HalfBlock : CursorShape::Underline);
    console.display.show(screen);
    const Key key = console.keyboard.nextKey();
    screen.setCursorShape(CursorShape::Hidden);
    switch (editLine(line, key)) {
      case EditOutcome::Continue:
        break;
      case EditOutcome::Beep:
        console.display.beep();
        break;
      case EditOutcome::FunctionKeyRow:
        toggleFunctionKeyRow(screen);
        break;
      case EditOutcome::Broken:
        echo.draw(line);
        endOnBreak(console);
      case EditOutcome::Finished:
        echo.draw(line);
        screen.lineBreak();
        return line.text;
    }
  }
}

bool isQuit(const std::string& answer) {
  const auto first = answer.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  const auto last = answer.find_last_not_of(' ');
  return upperCase(std::string_view(answer).substr(first, last - first + 1)) == "QUIT";
}

}  // namespace

std::string readAnswer(OperatorConsole& console, std::string_view pretyped) {
  ScreenConsole& screen = console.screen;
  for (;;) {
    const std::optional<std::string> answer = cutAnswer(typeLine(console, pretyped));
    pretyped = {};
    if (!answer) {
      screen.lineBreak();
      screen.writeText("Redo from start");
      screen.lineBreak();
      continue;
    }
    if (isQuit(*answer)) {
      screen.setColour(colourGrey, colourBlack);
      screen.clearScreen();
      console.display.show(screen);
      throw RunEnded{0};
    }
    return *answer;
  }
}

std::optional<std::string> cutAnswer(std::string_view line) {
  const auto first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  line.remove_prefix(first);

  if (line.front() == '"') {
    // Quoted: spaces and commas belong to the answer; behind the closing
    // quote only spaces may follow.
    line.remove_prefix(1);
    const auto close = line.find('"');
    if (close == std::string_view::npos) return std::string(line);
    if (line.find_first_not_of(' ', close + 1) != std::string_view::npos) return std::nullopt;
    return std::string(line.substr(0, close));
  }

  // A comma would start a second item, and a question takes one.
  if (line.find(',') != std::string_view::npos) return std::nullopt;
  return std::string(line.substr(0, line.find_last_not_of(' ') + 1));
}

std::string upperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

}  // namespace kz417
