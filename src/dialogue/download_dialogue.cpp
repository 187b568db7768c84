// The download dialogue: one loop over its steps, each of which runs to the
// end and names the next. The run's sentence definition and serial port live
// here for the whole run and are never reset; a question asked again only
// overwrites its own fields.
#include "dialogue/download_dialogue.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/answer_input.h"
#include "console/operator_console.h"
#include "console/operator_notice.h"
#include "console/run_ended.h"
#include "console/screen_frame.h"
#include "download/download_record.h"
#include "dialogue/port_question.h"
#include "download/definition_download.h"
#include "link/link_fault.h"
#include "link/serial_port.h"
#include "sentence/definition_line.h"
#include "sentence/sentence_definition.h"
#include "sentence/sentence_questions.h"

namespace kz417 {

namespace {

struct DownloadRun {
  OperatorConsole& console;
  Uart& uart;
  Clock& clock;
  SentenceDefinition definition;
  SerialPort port;
  // Why the latest download stopped, if it did; shown with the try-again question.
  std::optional<LinkFault> downloadFault;
  const PlanAndRecord& planAndRecord;
  std::size_t planned = 0;  // the plan's definition for this pass
  bool statusShowsAbsent = false;  // the status bar shows a port's device gone

  bool followsPlan() const { return !planAndRecord.plan.empty(); }
  // Whether a definition of the plan is still to come after this pass's.
  bool planGoesOn() const { return planned + 1 < planAndRecord.plan.size(); }

  void record(OperatorSaid said) { recordSentDownload(planAndRecord.record, definition, port.portNumber, said); }
};

// Nothing answers where the device was: unplugged, never there, or none found.
bool deviceIsGone(const LinkFault& fault) {
  return fault.kind == LinkFaultKind::DeviceMissing || fault.kind == LinkFaultKind::NotNamed ||
         fault.kind == LinkFaultKind::Unplugged;
}

std::string askUpperCase(OperatorConsole& console) { return upperCase(readAnswer(console)); }

DialogueStep introduction(OperatorConsole& console) {
  ScreenConsole& screen = console.screen;
  screen.moveCursor(4, 1);
  screen.setColour(colourGrey);
  screen.writeLine(" ");
  screen.writeLine("");
  screen.writeLine(" A connection diagram between the computer and KZ417 is provided in the KZ417");
  screen.writeLine(" users manual and in this program.  Information regarding the NMEA sentence ");
  screen.writeLine(" formats can be found on the Internet.");
  screen.writeLine("");
  screen.writeText(" Press <ENTER> to continue: ");
  readAnswer(console);  // any answer goes on
  return DialogueStep::Instructions;
}

DialogueStep instructions(OperatorConsole& console) {
  ScreenConsole& screen = console.screen;
  // From row 3: one row higher than the other steps clear.
  clearRows(screen, 3, 22);
  screen.moveCursor(4, 1);
  screen.writeLine("a)  Place the KZ-417 into programming mode by pressing and holding the UP and ");
  screen.writeLine("    DOWN keys for 10 seconds (until you hear a long beep).  The display should");
  screen.writeText("    show ");
  screen.setColour(colourWhite);
  screen.writeText("'rdY'");
  screen.setColour(colourGrey);
  screen.writeLine(".");
  screen.writeLine("");
  screen.writeLine("b)  Ensure that the KZ-417 is correctly connected to the computer as shown");
  screen.writeLine("    below (and in the KZ-417 users manual):");
  screen.writeLine("");
  screen.writeLine("    For a DB-9 connector:");
  screen.writeLine("       DB-9 Pin 3  -------> KZ-417 Cable #2, White wire (channel 4 input)");
  screen.writeLine("       DB-9 Pin 5  -------> GROUND");
  screen.writeLine("");
  screen.writeLine("    For a DB-25 connector:");
  screen.writeLine("       DB-25 Pin 2 -------> KZ-417 Cable #2, White wire (channel 4 input)");
  screen.writeLine("       DB-25 Pin 7 -------> GROUND");
  screen.writeLine("");
  screen.writeText("c)  Press <ENTER> to continue: ");
  readAnswer(console);  // any answer goes on
  return DialogueStep::PortQuestion;
}

DialogueStep portQuestion(DownloadRun& run) {
  // The line is set up right after every accepted answer, the same port
  // included. A device that cannot be set up sends the operator back to the
  // question, which then tells why.
  std::optional<LinkFault> notice;
  // With a plan, the port of the pass before stands pre-typed, as the plan's
  // own answers do; a port that could not be set up is chosen afresh.
  std::string pretyped = run.followsPlan() && run.port.portNumber != 0 ? std::to_string(run.port.portNumber) : "";
  const auto& portNotice = run.planAndRecord.portNotice;
  for (;;) {
    run.port = askComPort(run.console, notice, std::exchange(pretyped, {}));
    notice = programSerialLine(run.uart, run.port);
    // The status bar says whether the port's device is there, as the
    // notice under the question does.
    const int absent = notice && deviceIsGone(*notice) ? run.port.portNumber : 0;
    if (portNotice && (absent != 0 || run.statusShowsAbsent) &&
        writeStatusNotice(run.console.screen, portNotice(absent)))
      run.statusShowsAbsent = absent != 0;
    if (!notice) return DialogueStep::SentenceQuestions;
  }
}

DialogueStep sentenceQuestions(DownloadRun& run) {
  if (run.planned < run.planAndRecord.plan.size()) {
    const SentenceAnswers answers = answersOf(run.planAndRecord.plan[run.planned]);
    askSentenceDefinition(run.console, run.definition, &answers);
  } else {
    askSentenceDefinition(run.console, run.definition);
  }
  return DialogueStep::ReadyQuestion;
}

DialogueStep readyQuestion(OperatorConsole& console) {
  ScreenConsole& screen = console.screen;
  std::string answer;
  do {
    // Nothing is cleared: an empty answer writes the question over itself.
    screen.moveCursor(22, 1);
    screen.writeText(" Ready to transmit, is the sentence above correct (Y/N): ");
    answer = askUpperCase(console);
  } while (answer.empty());
  // 79 blanks: one more would leave the cursor pending at column 80.
  screen.moveCursor(22, 1);
  screen.writeBlanks(79);
  screen.moveCursor(22, 1);
  screen.writeText(" Downloading sentence, please wait...");
  // Anything but "Y" rejects the sentence; the port question's clearing
  // removes the downloading line at once.
  return answer == "Y" ? DialogueStep::Transmission : DialogueStep::PortQuestion;
}

DialogueStep transmission(DownloadRun& run) {
  // The operator sees the downloading line for the whole download.
  run.console.display.show(run.console.screen);
  // Stopped, it is recorded as such.
  run.downloadFault = sendDefinitionDownload(run.uart, run.clock, run.port, run.definition, run.planAndRecord.record,
                                             DownloadWait::FramesHandedOver);
  // A download that stopped is never taken for sent: no 'Good' question.
  return run.downloadFault ? DialogueStep::TryAgainQuestion : DialogueStep::GoodQuestion;
}

DialogueStep goodQuestion(DownloadRun& run) {
  ScreenConsole& screen = run.console.screen;
  std::string answer;
  try {
    do {
      clearRows(screen, 22, 23);
      screen.moveCursor(22, 1);
      screen.writeText(" Did the display on the KZ-417 show 'Good' (Y/N): ");
      answer = askUpperCase(run.console);
    } while (answer.empty());
  } catch (const RunEnded&) {
    // "QUIT", Ctrl-C or a signal here: every byte went out, unconfirmed.
    run.record(OperatorSaid::Nothing);
    throw;
  }
  if (answer == "N") {
    run.record(OperatorSaid::NotGood);
    return DialogueStep::TryAgainQuestion;
  }
  if (answer == "Y") {
    run.record(OperatorSaid::Good);
    return DialogueStep::AnotherQuestion;
  }
  run.record(OperatorSaid::Nothing);
  return DialogueStep::Exit;  // not asked again: any other answer ends the run
}

// Why the download stopped, read before the question that follows it: from
// row 7, word-wrapped, then what it means; the question moves down under it.
// Returns the question's row.
int writeDownloadFault(ScreenConsole& screen, const LinkFault& fault) {
  const int rows = writeNotice(screen, 7, 16, downloadStoppedText(fault));
  const int meaningRows = writeNotice(screen, 7 + rows, 18, std::string(downloadStoppedMeaning));
  return 7 + rows + meaningRows + 1;
}

DialogueStep tryAgainQuestion(DownloadRun& run) {
  ScreenConsole& screen = run.console.screen;
  for (;;) {
    clearRows(screen, 4, 22);
    screen.moveCursor(4, 1);
    screen.writeLine(" If KZ-417 beeping continuously, disconnect power to the KZ-417 and try the");
    screen.writeLine(" download process again.");
    screen.writeLine("");
    const int questionRow = run.downloadFault ? writeDownloadFault(screen, *run.downloadFault) : 7;
    screen.moveCursor(questionRow, 1);
    screen.writeText(" Do you want to try again (Y/N): ");
    const std::string answer = askUpperCase(run.console);
    if (answer == "N") return DialogueStep::Exit;
    if (answer == "Y") return DialogueStep::Instructions;
    // Anything else draws the whole screen again.
  }
}

DialogueStep anotherQuestion(DownloadRun& run) {
  OperatorConsole& console = run.console;
  ScreenConsole& screen = console.screen;
  // With a plan the answer stands pre-typed: "Y" while its definitions go
  // on, "N" once the last is stored, so Enter alone walks the plan and ends it.
  std::string_view pretyped;
  if (run.followsPlan()) pretyped = run.planGoesOn() ? "Y" : "N";
  for (;;) {
    clearRows(screen, 22, 23);
    screen.moveCursor(22, 1);
    screen.writeText(" Would you like to download another sentence (Y/N): ");
    const std::string answer = upperCase(readAnswer(console, std::exchange(pretyped, {})));
    // Empty: rows 4 to 21 keep the last sentence screen.
    if (answer.empty()) continue;
    clearRows(screen, 4, 22);
    if (answer == "Y") {
      ++run.planned;
      return DialogueStep::Instructions;
    }
    if (answer == "N") return DialogueStep::Exit;
  }
}

[[noreturn]] void endRun(OperatorConsole& console) {
  console.screen.setColour(colourGrey);
  console.screen.clearScreen();  // the two bars go too
  console.display.show(console.screen);
  throw RunEnded{0};
}

}  // namespace

void runDownloadDialogue(OperatorConsole& console, Uart& uart, Clock& clock, const PlanAndRecord& planAndRecord) {
  DownloadRun run{console, uart, clock, {}, {}, {}, planAndRecord};
  DialogueStep step = DialogueStep::Introduction;  // shown once per run
  for (;;) {
    switch (step) {
      case DialogueStep::Introduction: step = introduction(console); break;
      case DialogueStep::Instructions: step = instructions(console); break;
      case DialogueStep::PortQuestion: step = portQuestion(run); break;
      case DialogueStep::SentenceQuestions: step = sentenceQuestions(run); break;
      case DialogueStep::ReadyQuestion: step = readyQuestion(console); break;
      case DialogueStep::Transmission: step = transmission(run); break;
      case DialogueStep::GoodQuestion: step = goodQuestion(run); break;
      case DialogueStep::TryAgainQuestion: step = tryAgainQuestion(run); break;
      case DialogueStep::AnotherQuestion: step = anotherQuestion(run); break;
      case DialogueStep::Exit: endRun(console);
    }
  }
}

}  // namespace kz417
