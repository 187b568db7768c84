#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/display.h"
#include "console/operator_console.h"
#include "console/screen_console.h"
#include "dialogue/download_dialogue.h"
#include "link/uart.h"
#include "support/prompt_recorder.h"
#include "support/test_doubles.h"

namespace kz417::testing {

// The questions of a run, told apart by the prompt the cursor stands behind.
enum class Question {
  Introduction,
  Instructions,
  Port,
  Slot,
  Address,
  TransducerType,
  ProductCode,
  CommaCount,
  Ready,
  Good,
  TryAgain,
  Another,
  Unknown,
};

const char* questionName(Question question);
std::ostream& operator<<(std::ostream& out, Question question);
Question questionAsked(const ScreenConsole& screen);

struct Exchange {
  Question question;
  std::string answer;
};
using Script = std::vector<Exchange>;
Script operator+(Script first, const Script& second);

// The answers up to the COM port question, and the sentence passes used by
// most runs.
Script toPortQuestion();
Script standardPass(const char* port = "1", const char* slot = "3", const char* address = "inbod",
                    const char* commas = "1");
// Port 1, IIXDR with transducer type C and two commas: the one pass that
// asks the transducer type.
Script xdrPass(const char* slot = "2");

// Remembers the screen as it was last shown to the operator.
class ShowingDisplay : public Display {
 public:
  void show(const ScreenConsole& screen) override {
    lastShown = screen;
    ++shows;
  }
  void beep() override {}
  ScreenConsole lastShown;
  int shows = 0;
};

// A serial device behind the registers, recorded. A set-up (its first write,
// DTR on at the modem control register) opens it again and clears an earlier
// fault; the first set-ups can be made to fail, and so can a download from a
// given write on.
class SerialDevice : public Uart {
 public:
  SerialDevice(Clock& clock, const Display& display);
  void writeRegister(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t readRegister(std::uint16_t address) override;
  std::optional<LinkFault> fault() const override { return fault_; }

  // Every byte that went out as part of a frame, COM1 and COM2 alike.
  std::vector<std::uint8_t> frameBytes() const;
  int setUpsTried() const { return setUps_; }
  // Set-ups that wrote all six registers.
  int setUpsDone() const;

  RecordingUart recorder;
  int failingSetUps = 0;                     // the first set-ups fail
  std::optional<std::size_t> failFromWrite;  // counted over the run, from 0
  LinkFault failure{LinkFaultKind::Unplugged, "/dev/ttyUSB0", 1, 5, "Input/output error"};
  // The screen on show when the first frame's "$" went out.
  std::optional<ScreenConsole> shownAtFirstFrame;

 private:
  const Display& display_;
  std::optional<LinkFault> fault_;
  int setUps_ = 0;
  std::size_t writes_ = 0;
};

// A whole run from drawFrame to its end: scripted answers, the real screen
// model, the recorded serial device and a fake clock.
class DialogueRun {
 public:
  static constexpr const char* statusNotice = "COM1 /dev/ttyS0 COM2 /dev/tty";

  explicit DialogueRun(const Script& script);
  // Runs to the end; the exit status, or nothing when the run did not end.
  std::optional<int> run();

  std::vector<Question> questionsAsked() const;
  std::vector<Question> questionsScripted() const;
  const ScreenConsole& prompt(std::size_t n) const { return keys.prompts.at(n); }
  // The screen when the n-th (from 0) asking of a question began.
  const ScreenConsole& promptOf(Question question, std::size_t n = 0) const;
  int completeDownloads() const { return static_cast<int>(device.frameBytes().size() / 100); }

  Script script;
  TestConsole t;
  PromptRecorder keys{t.screen, t.keyboard};
  ShowingDisplay display;
  OperatorConsole console{t.screen, display, keys};
  FakeClock clock;
  SerialDevice device{clock, display};
  PlanAndRecord planAndRecord;  // a plan and a record, when the run has them
};

std::string titleBar();
std::string statusBar();

}  // namespace kz417::testing
