// The line editor and the item rule on the real screen model, fed any keys:
// no crash, the cursor always on the screen, no answer over 255 characters,
// and row 25 touched only by Ctrl-T when the answer starts above it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "console/answer_input.h"
#include "console/operator_console.h"
#include "console/run_ended.h"
#include "console/screen_console.h"
#include "console/screen_frame.h"
#include "fuzz_keys.h"

using namespace kz417;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes say where the answer starts: any row, any column,
  // the pending position behind column 80 included.
  const int row = data[0] % screenRows + 1;
  const int column = data[1] % pendingColumn + 1;

  ScreenConsole screen;
  drawFrame(screen, "fuzzing the line editor");
  // Row 25 lies outside the scroll region: typing that starts above it
  // never reaches it; only Ctrl-T writes its numbers over it, or blanks.
  const std::string statusBar = screen.rowText(screenRows);
  std::string numbers(screenColumns, ' ');
  for (int key = 1; key <= 10; ++key) numbers.replace((static_cast<std::size_t>(key) - 1) * 8, key < 10 ? 1 : 2, std::to_string(key));
  auto checkRow25 = [&] {
    if (row == screenRows) return;
    const std::string now = screen.rowText(screenRows);
    fuzz::check(now == statusBar || now == numbers || now == std::string(screenColumns, ' '),
                "typing above row 25 changed it");
  };
  // Looked at each time the operator would see the screen.
  struct Row25Display : fuzz::CheckingDisplay {
    std::function<void()> checkRow25;
    void show(const ScreenConsole& shown) override {
      fuzz::CheckingDisplay::show(shown);
      checkRow25();
    }
  } display;
  display.checkRow25 = checkRow25;
  // Enter ends the last line; a second Enter answers the "Redo from start"
  // that a refused last line brings, or is the key after "*Break*".
  fuzz::StreamKeyboard keyboard(fuzz::decodeKeys(data + 2, size - 2), {characterKey(13), characterKey(13)});
  OperatorConsole console{screen, display, keyboard};

  screen.moveCursor(row, column == pendingColumn ? screenColumns : column);
  if (column == pendingColumn) screen.writeCharacter('?');

  // Answer after answer where the last one left the cursor, as the questions
  // of a run follow each other; an end ("QUIT", Ctrl-C) starts the next one
  // on the screen as it was left.
  while (keyboard.inStream()) {
    try {
      const std::string answer = readAnswer(console);
      fuzz::check(answer.size() <= maximumAnswerLength, "answer longer than 255 characters");
    } catch (const RunEnded& end) {
      fuzz::check(end.exitStatus == 0, "the answer input ended with a status other than 0");
    }
    fuzz::checkCursor(screen);
    checkRow25();
  }
  return 0;
}
