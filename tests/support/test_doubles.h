#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/display.h"
#include "console/keyboard.h"
#include "console/operator_console.h"
#include "console/screen_console.h"
#include "link/clock.h"
#include "link/uart.h"

namespace kz417::testing {

// Keys handed out in order; a test that reads past the end has a wrong
// script, so running dry fails the test and ends the run.
class ScriptedKeyboard : public Keyboard {
 public:
  ScriptedKeyboard() = default;
  void type(std::string_view text);  // each byte one character key
  void press(Key key);
  void enter(std::string_view answer);  // the answer and Enter
  Key nextKey() override;
  void dropTypeahead() override;
  std::size_t keysLeft() const { return keys_.size(); }
  // Keys queued after this mark count as typed later: every dropTypeahead()
  // keeps them and drops only the keys queued before it.
  void markTypedLater();

 private:
  std::deque<Key> keys_;
  std::optional<std::size_t> typedLater_;
};

class CountingDisplay : public Display {
 public:
  void show(const ScreenConsole&) override { ++shows; }
  void beep() override { ++beeps; }
  int shows = 0;
  int beeps = 0;
};

// A console with a real screen model, scripted keys and a counting display.
struct TestConsole {
  ScreenConsole screen;
  CountingDisplay display;
  ScriptedKeyboard keyboard;
  OperatorConsole console{screen, display, keyboard};
};

// A clock that jumps to each deadline it is asked to wait for.
class FakeClock : public Clock {
 public:
  double now() override { return time; }
  void waitUntil(double deadline) override;
  double time = 1000.0;
  std::vector<double> waits;  // the deadlines, in order
  // A terminating signal (SIGTERM) ends the run at this wait, from 0, as
  // the real clock's waits do.
  std::optional<std::size_t> endAtWait;
};

struct RegisterAccess {
  double time;
  std::uint16_t address;
  std::uint8_t value;
  bool write;
};

// Records every register access with the fake clock's time. The line status
// register always reports the holding register empty.
class RecordingUart : public Uart {
 public:
  explicit RecordingUart(Clock* clock = nullptr) : clock_(clock) {}
  void writeRegister(std::uint16_t address, std::uint8_t value) override;
  std::uint8_t readRegister(std::uint16_t address) override;
  std::optional<LinkFault> fault() const override { return fault_; }

  // The writes only, in order.
  std::vector<RegisterAccess> writes() const;
  // The bytes written to a transmit holding register at this base address.
  std::vector<std::uint8_t> sentBytes(std::uint16_t baseAddress) const;
  // From the given write on (counting writes from 0), the device fails.
  void failAfterWrites(std::size_t writes, LinkFault fault);
  void clear() { accesses.clear(); }
  // Every write asked for, also those a failed device did not take.
  std::size_t writesTried() const { return writeCount_; }

  std::vector<RegisterAccess> accesses;

 private:
  Clock* clock_;
  std::optional<std::size_t> failAfter_;
  LinkFault failure_;
  std::optional<LinkFault> fault_;
  std::size_t writeCount_ = 0;
};

// Row text of the screen model without its trailing blanks.
std::string rowText(const ScreenConsole& screen, int row);
// The 80 columns of a row, blanks included.
std::string fullRow(const ScreenConsole& screen, int row);

}  // namespace kz417::testing
