/*
 * Runs the real download dialogue from a list of questions and answers, then tells what was asked
 * and what was sent. The answers are typed into the keyboard before the run starts, and a copy of
 * the screen is kept for each prompt, from which the question is recognised afterwards. Register
 * writes pass through a serial device that can raise faults on demand and hands on to its recorder
 * only the writes made without one. A plan, a record or a failure therefore has to be set between
 * constructing a run and starting it, and the results read after it.
 */
#include "dialogue/dialogue_run.h"

#include <gtest/gtest.h>

#include <string_view>

#include "console/run_ended.h"
#include "console/screen_frame.h"
#include "dialogue/download_dialogue.h"
#include "link/serial_port.h"

namespace kz417::testing {

// The switch has no default, so a compiler that checks enums can point out a question added
// without a name.
const char* questionName(Question question) {
  switch (question) {
    case Question::Introduction: return "Introduction";
    case Question::Instructions: return "Instructions";
    case Question::Port: return "Port";
    case Question::Slot: return "Slot";
    case Question::Address: return "Address";
    case Question::TransducerType: return "TransducerType";
    case Question::ProductCode: return "ProductCode";
    case Question::CommaCount: return "CommaCount";
    case Question::Ready: return "Ready";
    case Question::Good: return "Good";
    case Question::TryAgain: return "TryAgain";
    case Question::Another: return "Another";
    case Question::Unknown: break;
  }
  return "Unknown";
}

// Recognises a question by the row the cursor is on and the start of that row's text. Only the
// start is compared, since a pre-typed answer may stand behind the prompt. A cursor on a row
// without a known prompt, as after a refused line, gives Unknown.
Question questionAsked(const ScreenConsole& screen) {
  const struct {
    int row;
    std::string_view prompt;
    Question question;
  } prompts[] = {
      {10, " Press <ENTER> to continue: ", Question::Introduction},
      {19, "c)  Press <ENTER> to continue: ", Question::Instructions},
      {4, " Enter the COM port number to use (1 or 2) and press <ENTER>   : ", Question::Port},
      {5, " Enter the memory location number for the new sentence (1 - 10): ", Question::Slot},
      {12, " Enter the address field: $", Question::Address},
      {14, " Enter the Transducer type (e.g. Temperature='C'): $", Question::TransducerType},
      {20, " Enter in the Product Code: ", Question::ProductCode},
      {8, " Commas to count in: ", Question::CommaCount},
      {22, " Ready to transmit, is the sentence above correct (Y/N): ", Question::Ready},
      {22, " Did the display on the KZ-417 show 'Good' (Y/N): ", Question::Good},
      {7, " Do you want to try again (Y/N): ", Question::TryAgain},
      {22, " Would you like to download another sentence (Y/N): ", Question::Another},
  };
  // This row text keeps its blanks up to the full 80 columns, so the prompts above can include
  // their trailing blank.
  const std::string row = screen.rowText(screen.cursorRow());
  for (const auto& p : prompts) {
    // The try-again question stands lower when why the download stopped
    // stands above it.
    const bool atItsRow = p.row == screen.cursorRow() || (p.question == Question::TryAgain && screen.cursorRow() > 7);
    if (atItsRow && row.starts_with(p.prompt)) return p.question;
  }
  return Question::Unknown;
}

std::ostream& operator<<(std::ostream& out, Question question) { return out << questionName(question); }

// The left script is taken by value and extended, so shared constants can be joined again and
// again without changing.
Script operator+(Script first, const Script& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

Script toPortQuestion() { return {{Question::Introduction, ""}, {Question::Instructions, ""}}; }

Script standardPass(const char* port, const char* slot, const char* address, const char* commas) {
  return {{Question::Port, port}, {Question::Slot, slot}, {Question::Address, address}, {Question::CommaCount, commas}};
}

Script xdrPass(const char* slot) {
  return {{Question::Port, "1"},
          {Question::Slot, slot},
          {Question::Address, "iixdr"},
          {Question::TransducerType, "c"},
          {Question::CommaCount, "2"}};
}

// The display is kept by reference and must outlive the device; DialogueRun declares it first for
// that reason.
SerialDevice::SerialDevice(Clock& clock, const Display& display) : recorder(&clock), display_(display) {}

// A set-up first clears the old fault, and only then may a new one be raised, so a write that
// begins a set-up can itself fail. Writes are counted even while a fault stands, but they don't
// reach the recorder.
void SerialDevice::writeRegister(std::uint16_t address, std::uint8_t value) {
  const bool setUpBegins = (address == com1BaseAddress + 4 || address == com2BaseAddress + 4) && value == 0x01;
  if (setUpBegins) {
    ++setUps_;
    fault_.reset();
    // The count has already gone up, so with failingSetUps at 2 the first and second set-ups fail
    // and the third goes through.
    if (setUps_ <= failingSetUps) fault_ = LinkFault{LinkFaultKind::DeviceMissing, "/dev/ttyUSB0", 1, 2, "No such file or directory"};
  }
  // Equality makes this strike once, and a later set-up can recover. With 106, a first pass of 6
  // set-up writes and 100 frame bytes uses writes 0 to 105, and the next set-up fails at its first
  // write.
  if (failFromWrite && writes_ == *failFromWrite) fault_ = failure;
  ++writes_;
  if (fault_) return;
  if (value == 0x24 && (address == com1BaseAddress || address == com2BaseAddress) && !shownAtFirstFrame) {
    // Only frames write "$"; the divisor latch gets 24 (0x18).
    const auto* showing = dynamic_cast<const ShowingDisplay*>(&display_);
    // The device accepts any display, and the cast gives null for one that doesn't remember its
    // screen; nothing is kept then.
    if (showing) shownAtFirstFrame = showing->lastShown;
  }
  recorder.writeRegister(address, value);
}

std::uint8_t SerialDevice::readRegister(std::uint16_t address) { return recorder.readRegister(address); }

// COM1's bytes come first and COM2's after them, whatever the order in time. Offsets into the
// result match the order of downloads only if no COM2 download came before a COM1 one.
std::vector<std::uint8_t> SerialDevice::frameBytes() const {
  std::vector<std::uint8_t> bytes = recorder.sentBytes(com1BaseAddress);
  const std::vector<std::uint8_t> com2 = recorder.sentBytes(com2BaseAddress);
  bytes.insert(bytes.end(), com2.begin(), com2.end());
  return bytes;
}

int SerialDevice::setUpsDone() const {
  // The last of the six set-up writes turns every modem line off.
  int done = 0;
  for (const auto& access : recorder.writes())
    if ((access.address == com1BaseAddress + 4 || access.address == com2BaseAddress + 4) && access.value == 0x00)
      ++done;
  return done;
}

// An answer goes to whichever question comes next, not to the one named beside it, so tests should
// compare questionsAsked() with questionsScripted().
DialogueRun::DialogueRun(const Script& script) : script(script) {
  for (const auto& exchange : script) t.keyboard.enter(exchange.answer);
}

// The dialogue ends by throwing RunEnded, which carries the exit status. Nothing is returned both
// for a negative status and for a dialogue that simply returns.
std::optional<int> DialogueRun::run() {
  drawFrame(t.screen, statusNotice);
  try {
    runDownloadDialogue(console, device, clock, planAndRecord);
  } catch (const RunEnded& ended) {
    if (ended.exitStatus < 0) return std::nullopt;  // the script ran dry
    return ended.exitStatus;
  }
  return std::nullopt;
}

std::vector<Question> DialogueRun::questionsAsked() const {
  std::vector<Question> questions;
  for (const auto& screen : keys.prompts) questions.push_back(questionAsked(screen));
  return questions;
}

std::vector<Question> DialogueRun::questionsScripted() const {
  std::vector<Question> questions;
  for (const auto& exchange : script) questions.push_back(exchange.question);
  return questions;
}

const ScreenConsole& DialogueRun::promptOf(Question question, std::size_t n) const {
  // Goes up only on screens showing this question, because && stops early on the others. For n = 1
  // the first match compares 0 and is passed over, and the second is returned.
  std::size_t seen = 0;
  for (const auto& screen : keys.prompts)
    if (questionAsked(screen) == question && seen++ == n) return screen;
  ADD_FAILURE() << "no " << questionName(question) << " question number " << n;
  // ADD_FAILURE doesn't stop the test, so a screen must still be returned. This needs at least one
  // recorded prompt.
  return keys.prompts.back();
}

// The parts fill the row exactly: 29 + 40 + 11 = 80 columns. A change to either text has to be
// made up in the blanks.
std::string titleBar() { return "KZ-417 NMEA Sentence Download" + std::string(40, ' ') + "Version 1.0"; }

// Also 80 columns, 20 + 31 + 29, so a status notice of another length needs a different number of
// blanks.
std::string statusBar() { return "Enter 'QUIT' to exit" + std::string(31, ' ') + DialogueRun::statusNotice; }

}  // namespace kz417::testing
