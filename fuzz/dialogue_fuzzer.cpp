// The whole dialogue on any keys, with a recording UART and a clock that
// jumps: every confirmed download is 100 bytes whose frames decode to the
// definition that was confirmed, and the questions follow each other as the
// answers call for.
//
// The fuzzer keeps its own account of the run. It follows each answer line
// with the line editor's edit step and the item rule, tells the question
// from the prompt the answer is typed behind, and judges the answer with
// its own reading of the question's rule. The bytes on the line are judged
// by the frame decoder, as the display would receive them.
//
// The device may fail: 0xFF 0xFE n in the input makes it fail n register
// writes after the next key, in a set-up or in the middle of a download,
// until the set-up after. A set-up that failed brings the port question
// back; a download cut short sends a prefix of the right bytes and leads to
// the try-again question, never to the 'Good' one.
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/answer_input.h"
#include "console/answer_value.h"
#include "console/line_editor.h"
#include "console/operator_console.h"
#include "console/run_ended.h"
#include "console/screen_console.h"
#include "console/screen_frame.h"
#include "dialogue/download_dialogue.h"
#include "fuzz_keys.h"
#include "link/clock.h"
#include "link/frame_decoder.h"
#include "link/uart.h"

using namespace kz417;

namespace {

using fuzz::check;
using fuzz::fail;

class JumpingClock : public Clock {
 public:
  double now() override { return time; }
  void waitUntil(double deadline) override {
    check(deadline >= time - 1e3, "a wait for a deadline long past");
    if (deadline > time) time = deadline;
  }
  double time = 5000.0;
};

struct SentByte {
  std::uint16_t base;
  std::uint8_t value;
  double time;
};

// Bytes written to a transmit holding register; what goes to the divisor
// latch (same address, latch open) is the set-up's, not the line's. Once
// failed, nothing more is sent until a set-up completes (the latch closes).
class LineUart : public Uart {
 public:
  explicit LineUart(Clock& clock) : clock_(clock) {}
  void writeRegister(std::uint16_t address, std::uint8_t value) override {
    const std::uint16_t base = address & 0xFFF8;
    check(base == 0x3F8 || base == 0x2F8, "a register written outside COM1 and COM2");
    bool& latch = base == 0x3F8 ? latch1_ : latch2_;
    const bool latchOpen = latch;
    const bool completesSetUp = (address & 7) == 3 && latchOpen && (value & 0x80) == 0;
    if ((address & 7) == 3) latch = (value & 0x80) != 0;
    if (failIn_ && (*failIn_)-- == 0) {
      failIn_.reset();
      failed_ = true;
      ++failures;
      return;
    }
    if (completesSetUp) failed_ = false;
    if ((address & 7) == 0 && !latchOpen && !failed_) sent.push_back({base, value, clock_.now()});
  }
  std::uint8_t readRegister(std::uint16_t) override { return 0x20; }
  std::optional<LinkFault> fault() const override {
    if (failed_) return LinkFault{LinkFaultKind::Unplugged, "/dev/ttyUSB0"};
    return std::nullopt;
  }
  // The write that many writes from now fails, and the device with it.
  void failAfter(int writes) { failIn_ = writes; }

  std::vector<SentByte> sent;
  int failures = 0;

 private:
  Clock& clock_;
  bool latch1_ = false;
  bool latch2_ = false;
  bool failed_ = false;
  std::optional<int> failIn_;
};

enum class Question {
  None,
  Introduction,
  Instructions,
  Port,
  Slot,
  Address,
  Transducer,
  ProductCode,
  CommaCount,
  Ready,
  Good,
  TryAgain,
  Another,
  End,  // no further question: the run ends
  RedoLine,  // the line was refused: a new line under "Redo from start"
};

const char* questionName(Question q) {
  static constexpr const char* names[] = {"none",  "introduction", "instructions", "port", "slot",  "address",
                                          "transducer type", "product code", "comma count", "ready",
                                          "good",  "try again",    "another",      "end",  "redo line"};
  return names[static_cast<int>(q)];
}

// The prompt the answer is typed behind: the row left of the cursor.
Question promptBefore(const ScreenConsole& screen) {
  if (screen.cursorColumn() == pendingColumn) return Question::None;
  const std::string left = screen.rowText(screen.cursorRow()).substr(0, static_cast<std::size_t>(screen.cursorColumn() - 1));
  struct Prompt {
    std::string_view text;
    Question question;
  };
  static constexpr Prompt prompts[] = {
      {"c)  Press <ENTER> to continue: ", Question::Instructions},
      {" Press <ENTER> to continue: ", Question::Introduction},
      {" Enter the COM port number to use (1 or 2) and press <ENTER>   : ", Question::Port},
      {" Enter the memory location number for the new sentence (1 - 10): ", Question::Slot},
      {" Enter the address field: $", Question::Address},
      {" Enter the Transducer type (e.g. Temperature='C'): $", Question::Transducer},
      {" Enter in the Product Code: ", Question::ProductCode},
      {" Commas to count in: ", Question::CommaCount},
      {" Ready to transmit, is the sentence above correct (Y/N): ", Question::Ready},
      {" Did the display on the KZ-417 show 'Good' (Y/N): ", Question::Good},
      {" Do you want to try again (Y/N): ", Question::TryAgain},
      {" Would you like to download another sentence (Y/N): ", Question::Another},
  };
  for (const Prompt& prompt : prompts)
    if (left.starts_with(prompt.text)) return prompt.question;
  if (left.find_first_not_of(' ') == std::string::npos) return Question::RedoLine;
  return Question::None;
}

std::optional<int> nearestWhole(double value) {
  if (!(value > -32769.0 && value < 32768.0)) return std::nullopt;
  const double rounded = std::nearbyint(value);  // the default rounding: halves to even
  if (rounded < -32768.0 || rounded > 32767.0) return std::nullopt;
  return static_cast<int>(rounded);
}

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return result;
}

bool isQuit(const std::string& answer) {
  const auto first = answer.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  return upper(answer.substr(first, answer.find_last_not_of(' ') - first + 1)) == "QUIT";
}

// The payload bytes 5 to 7 of the product codes 1 to 12.
constexpr std::array<std::array<std::uint8_t, 3>, 12> productCodes{{{49, 2, 114},
                                                                    {45, 2, 114},
                                                                    {27, 2, 114},
                                                                    {41, 4, 114},
                                                                    {27, 4, 117},
                                                                    {1, 4, 113},
                                                                    {19, 4, 113},
                                                                    {35, 6, 115},
                                                                    {27, 4, 116},
                                                                    {9, 4, 118},
                                                                    {5, 4, 118},
                                                                    {1, 4, 118}}};

// The run as the answers make it.
struct RunAccount {
  Question current = Question::None;
  Question expected = Question::Introduction;
  std::uint16_t portBase = 0;
  int slot = 0;
  std::string address;
  char transducerType = 0;
  std::array<std::uint8_t, 3> productBytes{};
  int commaCount = 0;
  bool downloadDue = false;
  int downloads = 0;

  // The answer's effect and the question that must follow it.
  void answer(const std::string& a) {
    if (isQuit(a)) {
      expected = Question::End;
      return;
    }
    const std::string u = upper(a);
    switch (current) {
      case Question::Introduction:
        expected = Question::Instructions;
        break;
      case Question::Instructions:
        expected = Question::Port;
        break;
      case Question::Port: {
        const double value = answerValue(u);
        const float single = std::fabs(value) <= FLT_MAX ? static_cast<float>(value) : 0.0F;
        expected = Question::Port;
        if (single == 1.0F || single == 2.0F) {
          portBase = single == 1.0F ? 0x3F8 : 0x2F8;
          expected = Question::Slot;
        }
        break;
      }
      case Question::Slot: {
        const auto n = nearestWhole(answerValue(a));
        expected = Question::Slot;
        if (n && *n >= 1 && *n <= 10) {
          slot = *n;
          expected = Question::Address;
        }
        break;
      }
      case Question::Address:
        expected = Question::Address;
        if (!u.empty() && u.size() == (u[0] == 'P' ? 4U : 5U)) {
          address = u;
          if (u == "PHLV")
            expected = Question::ProductCode;
          else if (u.size() == 5 && u.substr(2) == "XDR")
            expected = Question::Transducer;
          else
            expected = Question::CommaCount;
        }
        break;
      case Question::Transducer:
        expected = Question::Transducer;
        if (u.size() == 1) {
          transducerType = u[0];
          expected = Question::CommaCount;
        }
        break;
      case Question::ProductCode: {
        const double value = answerValue(u);
        expected = Question::ProductCode;
        for (int code = 1; code <= 12; ++code)
          if (a == std::to_string(code) && value >= 1 && value <= 12) {
            productBytes = productCodes[static_cast<std::size_t>(code - 1)];
            expected = Question::Ready;
          }
        break;
      }
      case Question::CommaCount: {
        const double value = answerValue(u);
        expected = Question::CommaCount;
        if (value >= 1) {
          // n + 48 must reach the display whole, in 8 bits.
          const auto n = nearestWhole(value);
          if (n && *n + 48 <= 255) {
            commaCount = *n;
            expected = Question::Ready;
          }
        }
        break;
      }
      case Question::Ready:
        expected = u.empty() ? Question::Ready : u == "Y" ? Question::Good : Question::Port;
        downloadDue = u == "Y";
        break;
      case Question::Good:
        expected = u.empty() ? Question::Good : u == "N" ? Question::TryAgain : u == "Y" ? Question::Another : Question::End;
        break;
      case Question::TryAgain:
        expected = u == "N" ? Question::End : u == "Y" ? Question::Instructions : Question::TryAgain;
        break;
      case Question::Another:
        expected = u == "N" ? Question::End : u == "Y" ? Question::Instructions : Question::Another;
        break;
      default:
        fail("an answer to no known question");
    }
  }

  // A new answer line starts behind this prompt; the device says whether
  // it has failed (a set-up or download just before would show it).
  void lineStarts(Question prompt, bool deviceFailed) {
    if (current == Question::Port && expected == Question::Slot && deviceFailed) expected = Question::Port;
    if (prompt == Question::RedoLine) {
      check(expected == Question::RedoLine, "an answer line under no prompt");
      expected = current;
      return;
    }
    if (prompt == Question::None) fail("an answer line behind an unknown prompt");
    if (prompt != expected) {
      std::fprintf(stderr, "asked the %s question where the %s question was due\n", questionName(prompt),
                   questionName(expected));
      fail("the questions did not follow the answers");
    }
    current = prompt;
  }

  std::array<std::uint8_t, 7> expectedPayload() const {
    std::array<std::uint8_t, 7> p{};
    for (std::size_t i = 0; i < address.size(); ++i) p[i] = static_cast<std::uint8_t>(address[i]);
    const auto n = static_cast<std::uint8_t>(commaCount & 0xFF);
    const auto digit = static_cast<std::uint8_t>((commaCount + 48) & 0xFF);
    if (address == "PHLV") {
      p[4] = productBytes[0];
      p[5] = productBytes[1];
      p[6] = productBytes[2];
    } else if (address[0] == 'P') {
      p[4] = n;
      p[5] = n;
      p[6] = digit;
    } else if (address.substr(2) == "XDR") {
      p[5] = static_cast<std::uint8_t>(transducerType);
      p[6] = digit;
    } else {
      p[5] = n;
      p[6] = digit;
    }
    return p;
  }

  // The 100 bytes of the confirmed definition, built here from the frame
  // layout: "$", the slot character, the payload, the check byte in frame 1
  // and the repeat check byte in frames 2 to 10.
  std::vector<std::uint8_t> expectedDownload() const {
    const auto payload = expectedPayload();
    std::uint8_t checkValue = 0;
    for (std::uint8_t b : payload) checkValue ^= b;
    std::vector<std::uint8_t> bytes;
    for (int frame = 1; frame <= 10; ++frame) {
      bytes.push_back('$');
      bytes.push_back(static_cast<std::uint8_t>('0' + slot - 1));
      bytes.insert(bytes.end(), payload.begin(), payload.end());
      bytes.push_back(frame == 1 ? checkValue : static_cast<std::uint8_t>(checkValue ^ ((slot - 1) * 4 + 24)));
    }
    return bytes;
  }

  // The bytes sent since the last key: none, or the download just
  // confirmed, whole or, where the device failed, cut short.
  void lineBytes(const std::vector<SentByte>& bytes, bool deviceFailed) {
    if (downloadDue && deviceFailed) {
      // Cut short: what went out is the start of the right download, and
      // the try-again question comes next.
      downloadDue = false;
      check(bytes.size() < 100, "a whole download reported as stopped");
      const auto want = expectedDownload();
      for (std::size_t i = 0; i < bytes.size(); ++i)
        check(bytes[i].value == want[i], "a download cut short sent other bytes than the confirmed ones");
      for (const SentByte& b : bytes) check(b.base == portBase, "a download sent to another port than the one chosen");
      expected = Question::TryAgain;
      return;
    }
    if (bytes.empty()) {
      check(!downloadDue, "a confirmed download sent nothing");
      return;
    }
    check(downloadDue, "bytes sent without a confirmed download");
    downloadDue = false;
    ++downloads;
    check(bytes.size() == 100, "a download of other than 100 bytes");

    FrameDecoder decoder;
    for (const SentByte& b : bytes) {
      check(b.base == portBase, "a download sent to another port than the one chosen");
      decoder.feed(b.value, b.time);
    }
    decoder.finish();
    int verdicts = 0;
    for (const DecoderEvent& event : decoder.take()) {
      if (std::holds_alternative<LineDamage>(event)) fail("the line carried damage");
      const auto* verdict = std::get_if<DownloadVerdict>(&event);
      if (!verdict) continue;
      ++verdicts;
      check(verdict->good(), "the download was not ten right frames with their pauses");
      check(verdict->slot == slot, "the download went to another memory location than confirmed");
      const auto want = expectedPayload();
      for (std::size_t i = 0; i < 7; ++i) {
        if (verdict->payload[i] != want[i]) {
          std::fprintf(stderr, "payload byte %zu is %u, the definition confirmed calls for %u\n", i + 1,
                       verdict->payload[i], want[i]);
          fail("the download carried another definition than the one confirmed");
        }
      }
    }
    check(verdicts == 1, "the bytes of one download did not decode as one download");
  }
};

// Row 25 lies outside the scroll region: it holds the status bar, or what
// Ctrl-T writes over it (the function-key numbers, then blanks), whatever
// was typed or refused above it.
void checkRow25(const ScreenConsole& screen) {
  static const std::string statusBar = [] {
    std::string bar = "Enter 'QUIT' to exit" + std::string(31, ' ') + "fuzzing the dialogue";
    bar.resize(80, ' ');
    return bar;
  }();
  static const std::string numbers = [] {
    std::string row(80, ' ');
    for (int key = 1; key <= 10; ++key) row.replace((static_cast<std::size_t>(key) - 1) * 8, key < 10 ? 1 : 2, std::to_string(key));
    return row;
  }();
  const std::string row = screen.rowText(screenRows);
  check(row == statusBar || row == numbers || row == std::string(80, ' '), "row 25 changed by more than Ctrl-T");
}

// Hands out the keys and follows each answer line as the line editor makes it.
class FollowingKeyboard : public Keyboard {
 public:
  FollowingKeyboard(fuzz::StreamKeyboard& keys, std::map<std::size_t, int> failures, const ScreenConsole& screen,
                    JumpingClock& clock, LineUart& uart, RunAccount& run)
      : keys_(keys), failures_(std::move(failures)), screen_(screen), clock_(clock), uart_(uart), run_(run) {}

  Key nextKey() override {
    fuzz::checkCursor(screen_);
    checkRow25(screen_);
    takeLineBytes();
    if (broken_) {
      // After "*Break*" one key ends the run.
      run_.expected = Question::End;
      return keys_.nextKey();
    }
    if (lineFresh_) {
      run_.lineStarts(promptBefore(screen_), uart_.fault().has_value());
      lineFresh_ = false;
    }
    // The operator takes a while over each key, so downloads stand apart.
    clock_.time += 1.0;
    if (const auto failure = failures_.find(keys_.position()); failure != failures_.end())
      uart_.failAfter(failure->second);
    const Key key = keys_.nextKey();
    switch (editLine(line_, key)) {
      case EditOutcome::Finished: {
        const auto answer = cutAnswer(line_.text);
        line_ = AnswerLine{};
        lineFresh_ = true;
        if (answer)
          run_.answer(*answer);
        else
          run_.expected = Question::RedoLine;
        break;
      }
      case EditOutcome::Broken:
        broken_ = true;
        break;
      default:
        break;
    }
    return key;
  }
  void dropTypeahead() override {}

  void takeLineBytes() {
    std::vector<SentByte> bytes(uart_.sent.begin() + static_cast<std::ptrdiff_t>(taken_), uart_.sent.end());
    taken_ = uart_.sent.size();
    run_.lineBytes(bytes, uart_.fault().has_value());
  }

 private:
  fuzz::StreamKeyboard& keys_;
  std::map<std::size_t, int> failures_;  // key position: writes after it until the device fails
  const ScreenConsole& screen_;
  JumpingClock& clock_;
  LineUart& uart_;
  RunAccount& run_;
  AnswerLine line_;
  bool lineFresh_ = true;
  bool broken_ = false;
  std::size_t taken_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScreenConsole screen;
  drawFrame(screen, "fuzzing the dialogue");
  fuzz::CheckingDisplay display;
  JumpingClock clock;
  LineUart uart(clock);
  RunAccount run;
  // Behind the stream: Enter ends the line being typed, then Esc and QUIT
  // end the run at whatever question comes.
  const Key enter = characterKey(13);
  // 0xFF 0xFE n: the device fails n writes after the next key.
  std::vector<std::uint8_t> keyBytes;
  std::map<std::size_t, int> failures;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF && i + 2 < size && data[i + 1] == 0xFE) {
      failures[fuzz::decodeKeys(keyBytes.data(), keyBytes.size()).size()] = data[i + 2];
      i += 2;
      continue;
    }
    keyBytes.push_back(data[i]);
    if (data[i] == 0xFF && i + 1 < size) keyBytes.push_back(data[++i]);
  }
  fuzz::StreamKeyboard keys(fuzz::decodeKeys(keyBytes.data(), keyBytes.size()),
                            {enter, characterKey(27), characterKey('Q'), characterKey('U'), characterKey('I'),
                             characterKey('T'), enter});
  FollowingKeyboard keyboard(keys, std::move(failures), screen, clock, uart, run);
  OperatorConsole console{screen, display, keyboard};
  try {
    runDownloadDialogue(console, uart, clock);
  } catch (const RunEnded& end) {
    check(end.exitStatus == 0, "the dialogue ended with a status other than 0");
  }
  keyboard.takeLineBytes();
  check(run.expected == Question::End, "the run ended where a further question was due");
  return 0;
}
