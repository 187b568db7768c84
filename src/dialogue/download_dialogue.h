#pragma once

#include <functional>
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

// What --plan and --record add to the dialogue, and the status bar's port
// notice kept true; left empty, it runs as ever.
struct PlanAndRecord {
  // Pre-typed at the sentence questions, one definition a pass: the next
  // after a "Y" to another sentence, the same one again after any other way
  // back; once used up, the questions start empty.
  std::vector<SentenceDefinition> plan;
  // Told of each download once its outcome is known.
  DownloadRecord* record = nullptr;
  // The status bar's notice for the ports as they lead now, ABSENT's (1 or
  // 2) shown as gone, none when 0; written again when a port's device is
  // found gone at the port question and once it is back. Empty: the notice
  // stays as drawn.
  std::function<std::string(int absentPort)> portNotice;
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
