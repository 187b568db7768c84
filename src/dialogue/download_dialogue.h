#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sentence/sentence_definition.h"

namespace kz417 {

struct OperatorConsole;
class Uart;
class Clock;
class DownloadRecord;
struct LinkFault;

// What --plan and --record add to the dialogue; left empty, it runs as ever.
struct PlanAndRecord {
  // Pre-typed at the sentence questions, one definition a pass: the next
  // after a "Y" to another sentence, the same one again after any other way
  // back; once used up, the questions start empty.
  std::vector<SentenceDefinition> plan;
  // Told of each download once its outcome is known.
  DownloadRecord* record = nullptr;
};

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
[[noreturn]] void runDownloadDialogue(OperatorConsole& console, Uart& uart, Clock& clock,
                                      const PlanAndRecord& planAndRecord = {});

}  // namespace kz417
