#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "console/display.h"
#include "console/key.h"
#include "console/keyboard.h"
#include "console/screen_console.h"

namespace kz417::fuzz {

// Fuzzer bytes as key presses. A byte is the character key of its code, but
// 0xFF starts a pair: the next byte picks a named key (Del, the arrows,
// Ctrl-Break, F1 ... Resize) when below their number, else the character
// key of its own code, so every key can be typed.
inline std::vector<Key> decodeKeys(const std::uint8_t* data, std::size_t size) {
  constexpr int namedKeys = static_cast<int>(Key::Unknown) - static_cast<int>(Key::Delete) + 1;
  std::vector<Key> keys;
  keys.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != 0xFF || i + 1 == size) {
      keys.push_back(characterKey(data[i]));
      continue;
    }
    const std::uint8_t next = data[++i];
    keys.push_back(next < namedKeys ? static_cast<Key>(static_cast<int>(Key::Delete) + next) : characterKey(next));
  }
  return keys;
}

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline void check(bool holds, const char* what) {
  if (!holds) fail(what);
}

// Whatever the keys did, the cursor stands on the screen: rows 1 to 25,
// columns 1 to 80 or the pending position behind column 80.
inline void checkCursor(const ScreenConsole& screen) {
  check(screen.cursorRow() >= 1 && screen.cursorRow() <= screenRows, "cursor row outside 1 to 25");
  check(screen.cursorColumn() >= 1 && screen.cursorColumn() <= pendingColumn, "cursor column outside 1 to 81");
}

// Checks the screen each time the operator would see it.
class CheckingDisplay : public Display {
 public:
  void show(const ScreenConsole& screen) override { checkCursor(screen); }
  void beep() override {}
};

// Hands out the decoded keys; every key counts as typed after the prompt,
// so dropping the typeahead keeps them. Past the end come the closing keys
// the caller gives, then it fails: the run asked for more than it should.
class StreamKeyboard : public Keyboard {
 public:
  StreamKeyboard(std::vector<Key> keys, std::vector<Key> closing) : keys_(std::move(keys)) {
    keys_.insert(keys_.end(), closing.begin(), closing.end());
    closingFrom_ = keys_.size() - closing.size();
  }
  Key nextKey() override {
    if (next_ == keys_.size()) fail("a key was asked for after the closing keys");
    return keys_[next_++];
  }
  void dropTypeahead() override {}
  bool inStream() const { return next_ < closingFrom_; }
  std::size_t position() const { return next_; }

 private:
  std::vector<Key> keys_;
  std::size_t next_ = 0;
  std::size_t closingFrom_ = 0;
};

}  // namespace kz417::fuzz
