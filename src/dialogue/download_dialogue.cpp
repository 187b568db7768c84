// Placeholder until the dialogue lands: the introduction, then the exit.
#include "dialogue/download_dialogue.h"

#include "console/answer_input.h"
#include "console/operator_console.h"
#include "console/run_ended.h"
#include "console/screen_frame.h"

namespace kz417 {

void runDownloadDialogue(OperatorConsole& console, Uart&, Clock&) {
  ScreenConsole& screen = console.screen;
  screen.moveCursor(4, 1);
  screen.setColour(colourGrey);
  screen.writeLine(" ");
  screen.moveCursor(10, 1);
  screen.writeText(" Press <ENTER> to continue: ");
  readAnswer(console);
  screen.setColour(colourGrey);
  screen.clearScreen();
  console.display.show(screen);
  throw RunEnded{0};
}

}  // namespace kz417
