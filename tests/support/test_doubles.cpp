/*
 * Stands in for the operator, the clock and the serial hardware, so that a run needs no real
 * waiting. Keys come from a queue, waits move a number forward, and register accesses land in a
 * list with the clock's time. Both the keyboard and the clock can cut a run off by throwing
 * RunEnded.
 */
#include "support/test_doubles.h"

#include <gtest/gtest.h>

#include "console/run_ended.h"

namespace kz417::testing {

void ScriptedKeyboard::type(std::string_view text) {
  for (char c : text) keys_.push_back(characterKey(static_cast<unsigned char>(c)));
}

void ScriptedKeyboard::press(Key key) { keys_.push_back(key); }

void ScriptedKeyboard::enter(std::string_view answer) {
  type(answer);
  press(characterKey(13));
}

Key ScriptedKeyboard::nextKey() {
  if (keys_.empty()) {
    ADD_FAILURE() << "the run asked for a key after the script ran dry";
    throw RunEnded{-1};
  }
  Key key = keys_.front();
  keys_.pop_front();
  // Keeps the mark in step with the queue: with three keys before it and two taken, a drop erases
  // one. The count is unsigned and must not go below 0.
  if (typedLater_) {
    if (*typedLater_ > 0) --*typedLater_;
  }
  return key;
}

void ScriptedKeyboard::markTypedLater() { typedLater_ = keys_.size(); }

void ScriptedKeyboard::dropTypeahead() {
  // Keys before the mark were typed ahead; those after it come later.
  // The mark stays: keys typed later survive every further drop.
  if (typedLater_) {
    keys_.erase(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(*typedLater_));
    typedLater_ = 0;
  } else {
    keys_.clear();
  }
}

void FakeClock::waitUntil(double deadline) {
  // Checked before the deadline is recorded, so the size is this wait's index, and the wait that
  // ends the run leaves the time as it was.
  if (endAtWait && waits.size() == *endAtWait) throw RunEnded{128 + 15};
  waits.push_back(deadline);
  if (deadline > time) time = deadline;
}

void RecordingUart::writeRegister(std::uint16_t address, std::uint8_t value) {
  // The count still excludes this write: after failAfterWrites(2, ...) two more are recorded and
  // the third is not.
  if (failAfter_ && writeCount_ >= *failAfter_) fault_ = failure_;
  ++writeCount_;
  if (fault_) return;
  accesses.push_back({clock_ ? clock_->now() : 0.0, address, value, true});
}

std::uint8_t RecordingUart::readRegister(std::uint16_t address) {
  accesses.push_back({clock_ ? clock_->now() : 0.0, address, 0x20, false});
  return 0x20;
}

std::vector<RegisterAccess> RecordingUart::writes() const {
  std::vector<RegisterAccess> result;
  for (const auto& access : accesses)
    if (access.write) result.push_back(access);
  return result;
}

std::vector<std::uint8_t> RecordingUart::sentBytes(std::uint16_t baseAddress) const {
  // The divisor latch shares the holding register's address; its writes are
  // the set-up's, so skip what is written while the latch is open.
  std::vector<std::uint8_t> bytes;
  bool latchOpen = false;
  for (const auto& access : accesses) {
    if (!access.write) continue;
    if (access.address == baseAddress + 3) latchOpen = (access.value & 0x80) != 0;
    if (access.address == baseAddress && !latchOpen) bytes.push_back(access.value);
  }
  return bytes;
}

void RecordingUart::failAfterWrites(std::size_t writes, LinkFault fault) {
  failAfter_ = writeCount_ + writes;
  failure_ = std::move(fault);
}

std::string fullRow(const ScreenConsole& screen, int row) { return screen.rowText(row); }

std::string rowText(const ScreenConsole& screen, int row) {
  std::string text = screen.rowText(row);
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace kz417::testing
