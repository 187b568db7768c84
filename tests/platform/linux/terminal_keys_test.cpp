// The scroll keys out of the bytes terminals send for them.
#include "platform/linux/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kz417 {
namespace {

// Feeds byte strings to the key decoder and compares the keys that come out, in order. Each table
// row goes through two new decoders, one given the whole string and one a single byte per call, so
// the decoder must keep an unfinished sequence between calls.
struct KeyCase {
  const char* terminal;
  std::string bytes;
  std::vector<Key> keys;
};

// A complete but unknown sequence gives one Key::Unknown, not its letters, while ESC before a
// plain letter gives both as characters.
const KeyCase keyCases[] = {
    {"xterm, normal mode", "\x1b[A\x1b[B\x1b[H\x1b[F\x1b[5~\x1b[6~",
     {Key::Up, Key::Down, Key::Home, Key::End, Key::PageUp, Key::PageDown}},
    {"xterm, application mode", "\x1bOA\x1bOB\x1bOH\x1bOF", {Key::Up, Key::Down, Key::Home, Key::End}},
    {"tmux, screen and the Linux console", "\x1b[1~\x1b[4~", {Key::Home, Key::End}},
    {"rxvt", "\x1b[7~\x1b[8~", {Key::Home, Key::End}},
    {"with a modifier", "\x1b[1;5A\x1b[5;2~", {Key::Up, Key::PageUp}},
    {"letters and Enter between", "j\x1b[Bk\r", {characterKey('j'), Key::Down, characterKey('k'), characterKey('\r')}},
    {"a sequence unknown here", "\x1b[23~\x1b[M\x1b[B", {Key::Unknown, Key::Unknown, Key::Down}},
    {"Alt with a letter", "\x1bx\x1b[A", {characterKey(27), characterKey('x'), Key::Up}},
};

class TerminalKeyBytes : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TerminalKeyBytes, GiveTheirKeysWholeAndByteByByte) {
  const KeyCase& c = GetParam();
  TerminalKeys whole;
  EXPECT_EQ(whole.feed(c.bytes), c.keys);
  // A read may end anywhere in a sequence.
  TerminalKeys bytewise;
  std::vector<Key> keys;
  for (char byte : c.bytes)
    for (Key key : bytewise.feed(std::string(1, byte))) keys.push_back(key);
  EXPECT_EQ(keys, c.keys);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeyBytes, ::testing::ValuesIn(keyCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(TerminalKeys, AnEndlessSequenceIsDroppedNotWaitedFor) {
  TerminalKeys keys;
  // These 102 bytes hold no final byte, so no key comes out. The Down after them fails if the
  // decoder still adds bytes to the old sequence.
  EXPECT_TRUE(keys.feed("\x1b[" + std::string(100, '1')).empty());
  EXPECT_EQ(keys.feed("\x1b[B"), std::vector<Key>{Key::Down});
}

}  // namespace
}  // namespace kz417
