#pragma once

namespace kz417 {

struct OperatorConsole;
class Uart;
class Clock;

enum class DialogueStep {
  Introduction,
  Instructions,
  PortQuestion,
  SentenceQuestions,
  ReadyQuestion,
  Transmission,
  GoodQuestion,
  TryAgainQuestion,
  AnotherQuestion,
  Exit,
};

// Runs the whole dialogue from the introduction on; the frame must already
// be drawn. Ends by throwing RunEnded (the exit step, "QUIT", Ctrl-C).
[[noreturn]] void runDownloadDialogue(OperatorConsole& console, Uart& uart, Clock& clock);

}  // namespace kz417
