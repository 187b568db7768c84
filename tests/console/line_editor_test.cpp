// The key table of the line editor, driven through readAnswer on a real
// screen: the answer returned, the echo on the screen, where the cursor stood
// and in which shape when Enter was pressed, and the beeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "answer_test_console.h"
#include "console/answer_input.h"

namespace kz417 {
namespace {

using testing::AnswerConsole;
using testing::ctrl;
using testing::enterKey;
using testing::rowText;
using testing::Stroke;

// Row 5 lies far enough above row 24 that neither an answer of this table nor Enter's line break
// scrolls the screen, so the checks can use fixed row numbers.
constexpr int promptRow = 5;
constexpr std::string_view prompt = "Q? ";
// Has to equal prompt.size() + 1: the three characters of "Q? " fill columns 1 to 3, so edit
// position 0 is column 4.
constexpr int answerColumn = 4;  // behind the prompt

// One row of the key table: the keys pressed, then what must have come of them by the time Enter
// is read. The last two members have defaults, so a case names them only when it ends in insert
// mode or beeps.
struct EditCase {
  const char* name;
  // Typed text in a Stroke is only a string_view, so it must refer to a literal or to something
  // else that outlives the test run.
  std::vector<Stroke> keys;  // Enter follows
  // What readAnswer returns after blanks around the answer are cut, so it can be shorter than the
  // line edited: "  --X" on the screen is returned as "--X".
  std::string answer;
  std::string echo;  // row 5 when Enter was pressed, without trailing blanks
  // Counted from 0 and not limited by the echo, whose trailing blanks are cut. "ab" and two
  // Ctrl-backslashes give the echo "Q? ab" but position 4.
  int position;      // edit position when Enter was pressed
  CursorShape shape = CursorShape::Underline;
  int beeps = 0;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EditCase; a failure then shows the case name instead of the raw contents.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class KeyTable : public ::testing::TestWithParam<EditCase> {};

// All keys are queued before readAnswer runs, since it returns only once it has read Enter. The
// display keeps a copy of the screen for each key waited for, which lets the test look at the line
// as it stood before Enter moved the cursor and hid it.
TEST_P(KeyTable, EditsTheAnswerLine) {
  const EditCase& c = GetParam();
  AnswerConsole t;
  t.screen.moveCursor(promptRow, 1);
  t.screen.writeText(prompt);
  // press takes an initializer list, which a vector does not convert to, so the strokes go in one
  // at a time; their order is the same.
  for (const Stroke& stroke : c.keys) t.press({stroke});
  t.press({enterKey});

  EXPECT_EQ(readAnswer(t.console), c.answer);
  // Shows that the Enter added last ended the answer, and not one of the case's own keys.
  EXPECT_EQ(t.keyboard.keysLeft(), 0U);
  EXPECT_EQ(rowText(t.screen, promptRow), c.echo);
  // back() on an empty vector is undefined, so the test has to stop here if no screen was shown.
  ASSERT_GE(t.display.shown.size(), 1U);
  const auto& beforeEnter = t.display.shown.back();
  EXPECT_EQ(beforeEnter.cursorRow(), promptRow);
  EXPECT_EQ(beforeEnter.cursorColumn(), answerColumn + c.position);
  EXPECT_EQ(beforeEnter.cursorShape(), c.shape);
  EXPECT_EQ(t.display.beeps, c.beeps);
  // After Enter: column 1 of the next row, cursor hidden.
  EXPECT_EQ(t.screen.cursorRow(), promptRow + 1);
  EXPECT_EQ(t.screen.cursorColumn(), 1);
  EXPECT_EQ(t.screen.cursorShape(), CursorShape::Hidden);
}

using K = Key;
// The cursor shape is how these tests see the typing mode: underline while a character overwrites,
// half block while it is inserted.
constexpr CursorShape underline = CursorShape::Underline;
constexpr CursorShape halfBlock = CursorShape::HalfBlock;

// Where echo and answer differ, blanks explain it. In TabOverwrites, Home and Tab put blanks over
// the first eight of ten letters: the echo keeps them before "ij", the answer drops them, and the
// position is 8. In TabInserts the same eight blanks push "abc" to the right. The word keys stop
// at starts of runs of letters and digits: from the end of "x1_Y2", Ctrl-B goes to position 3,
// because the underscore separates words.
const EditCase editCases[] = {
    {"TypedCharacters", {"abc"}, "abc", "Q? abc", 3},
    {"EmptyLine", {}, "", "Q?", 0},
    {"OverwriteIsTheStartMode", {"abc", K::Home, "X"}, "Xbc", "Q? Xbc", 1},
    {"InsertKey", {"abc", K::Home, K::Insert, "X"}, "Xabc", "Q? Xabc", 1, halfBlock},
    {"CtrlRInserts", {"abc", K::Left, ctrl('R'), "X"}, "abXc", "Q? abXc", 3, halfBlock},
    {"InsertTwiceOverwrites", {"abc", K::Home, K::Insert, K::Insert, "X"}, "Xbc", "Q? Xbc", 1},
    {"HighCodeTyped", {"\xE9"}, "\xE9", "Q? \xE9", 1},
    {"CtrlLettersTypedAsGlyphs",
     {ctrl('A'), ctrl('D'), ctrl('O'), ctrl('P'), ctrl('Q'), ctrl('S'), ctrl('V'), ctrl('W'), ctrl('X'), ctrl('Y'),
      ctrl('Z')},
     "\x01\x04\x0F\x10\x11\x13\x16\x17\x18\x19\x1A",
     "Q? \x01\x04\x0F\x10\x11\x13\x16\x17\x18\x19\x1A",
     11},

    {"BackspaceDeletesBefore", {"abc", K::Left, ctrl('H')}, "ac", "Q? ac", 1},
    {"BackspaceAtStartDeletesUnderCursor", {"abc", K::Home, ctrl('H')}, "bc", "Q? bc", 0},
    {"BackspaceOnEmptyLine", {ctrl('H')}, "", "Q?", 0},
    {"BackspaceKeepsInsert", {"abc", K::Insert, ctrl('H'), "X"}, "abX", "Q? abX", 3, halfBlock},
    {"DelDeletesUnderCursor", {"abc", K::Home, K::Delete}, "bc", "Q? bc", 0},
    {"DelAtEndDoesNothing", {"abc", K::Delete}, "abc", "Q? abc", 3},
    {"DelKeepsInsert", {"abc", K::Home, K::Insert, K::Delete, "X"}, "Xbc", "Q? Xbc", 1, halfBlock},

    {"LeftAtStartDoesNothing", {K::Left, "a"}, "a", "Q? a", 1},
    {"CtrlBracketIsLeft", {"abc", ctrl(']'), ctrl(']'), "X"}, "aXc", "Q? aXc", 2},
    {"RightInsideMoves", {"abc", K::Home, K::Right, "X"}, "aXc", "Q? aXc", 2},
    {"RightAtEndAddsBlank", {"ab", K::Right, "c"}, "ab c", "Q? ab c", 4},
    {"CtrlBackslashAtEndAddsBlank", {"ab", ctrl('\\'), ctrl('\\')}, "ab", "Q? ab", 4},
    {"HomeAndEnd", {"abc", K::Home, K::End, "d"}, "abcd", "Q? abcd", 4},
    {"CtrlKAndCtrlN", {"abc", ctrl('K'), "X", ctrl('N'), "d"}, "Xbcd", "Q? Xbcd", 4},

    {"CtrlLeftToStartOfWordBefore", {"one two", K::CtrlLeft, "T"}, "one Two", "Q? one Two", 5},
    {"CtrlLeftInsideWordToItsStart", {"one two", K::Left, K::CtrlLeft}, "one two", "Q? one two", 4},
    {"CtrlLeftFromWordStartToWordBefore", {"one two", K::CtrlLeft, ctrl('B')}, "one two", "Q? one two", 0},
    {"CtrlLeftOverNonWordCharacters", {"ab-_. cd", ctrl('B'), ctrl('B')}, "ab-_. cd", "Q? ab-_. cd", 0},
    {"CtrlLeftWordsAreLettersAndDigits", {"x1_Y2", ctrl('B')}, "x1_Y2", "Q? x1_Y2", 3},
    // No word before it: the edit position stays, not at the line's start.
    {"CtrlLeftWithNoWordBeforeStays", {"  --", K::CtrlLeft, "X"}, "--X", "Q?   --X", 5},
    {"CtrlRightToStartOfNextWord", {"one two", K::Home, K::CtrlRight, "T"}, "one Two", "Q? one Two", 5},
    {"CtrlFFromBlanksToWord", {"a   b", K::Home, K::Right, ctrl('F')}, "a   b", "Q? a   b", 4},
    // No word after it: the edit position stays, and the next key overwrites there.
    {"CtrlRightInTheLastWordStays", {"one two", K::Left, K::Left, K::CtrlRight, "X"}, "one tXo", "Q? one tXo", 6},

    {"CtrlEndDeletesToEnd", {"abcdef", K::Left, K::Left, K::Left, K::CtrlEnd}, "abc", "Q? abc", 3},
    {"CtrlEDeletesToEnd", {"abcdef", K::Home, K::Right, ctrl('E')}, "a", "Q? a", 1},
    {"EscDeletesLine", {"abc", K::Left, testing::escKey, "d"}, "d", "Q? d", 1},
    {"CtrlUDeletesLine", {"abc", ctrl('U')}, "", "Q?", 0},

    {"TabToEight", {"ab", ctrl('I'), "c"}, "ab      c", "Q? ab      c", 9},
    {"TabFromEightToSixteen", {"abcdefgh", ctrl('I'), "x"}, "abcdefgh        x", "Q? abcdefgh        x", 17},
    {"TabOverwrites", {"abcdefghij", K::Home, ctrl('I')}, "ij", "Q? " + std::string(8, ' ') + "ij", 8},
    {"TabInserts", {"abc", K::Home, K::Insert, ctrl('I')}, "abc", "Q? " + std::string(8, ' ') + "abc", 8, halfBlock},

    {"FunctionKeysIgnored", {"a", K::F1, K::F5, K::F12, "b"}, "ab", "Q? ab", 2},
    {"CtrlJIgnored", {"a", ctrl('J'), "b"}, "ab", "Q? ab", 2},
    {"ResizeChangesNothing", {"a", K::Resize, "b"}, "ab", "Q? ab", 2},
};

// GoogleTest wants parameter names that are unique and made of letters, digits or underscores, so
// a new case needs a name of that form.
INSTANTIATE_TEST_SUITE_P(LineEditor, KeyTable, ::testing::ValuesIn(editCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys without a function beep and leave the line as it was.
class BeepingKey : public ::testing::TestWithParam<Key> {};

// Left puts the cursor on the b, so X must overwrite it and give "aX". A key that moved right
// would give "abX", one that moved left "Xb", and one that switched insert mode on "aXb".
TEST_P(BeepingKey, BeepsAndChangesNothing) {
  AnswerConsole t;
  t.screen.moveCursor(promptRow, 1);
  t.press({"ab", K::Left, GetParam(), "X", enterKey});
  EXPECT_EQ(readAnswer(t.console), "aX");
  EXPECT_EQ(t.display.beeps, 1);
}

// The name is built from the key's number, so listing the same key value twice would make two
// tests with one name, which GoogleTest rejects.
INSTANTIATE_TEST_SUITE_P(LineEditor, BeepingKey,
                         ::testing::Values(K::Up, K::Down, K::PageUp, K::PageDown, K::CtrlHome, K::CtrlPageUp,
                                           K::CtrlPageDown, K::Unknown, characterKey(0), ctrl('G'), ctrl('L'),
                                           ctrl('^'), ctrl('_')),
                         [](const auto& info) { return "Key" + std::to_string(static_cast<int>(info.param)); });

// Which keys switch insert mode off before they act.
struct InsertCase {
  Key key;
  // True if the mode is already off when the next key is waited for.
  bool endsInsert;
};

class InsertMode : public ::testing::TestWithParam<InsertCase> {};

// Six keys are read: a, b, Insert, the tested key, Ctrl-U and Enter. The last screen but one was
// therefore shown just after the tested key acted and before Ctrl-U could change the mode. Ctrl-U
// also empties the line, so the answer is "" whatever the tested key typed.
TEST_P(InsertMode, SwitchedOffOnlyByTheMovingKeys) {
  AnswerConsole t;
  t.screen.moveCursor(promptRow, 1);
  t.press({"ab", K::Insert, GetParam().key});
  t.press({ctrl('U'), enterKey});
  EXPECT_EQ(readAnswer(t.console), "");
  // The screen shown for the key after the one tested.
  const auto& shown = t.display.shown;
  // The index below is unsigned and would wrap around with fewer than two screens, so the test
  // stops here first.
  ASSERT_GE(shown.size(), 3U);
  EXPECT_EQ(shown[shown.size() - 2].cursorShape(), GetParam().endsInsert ? underline : halfBlock);
}

// Doing nothing visible does not decide the matter: Ctrl-J is ignored in the key table yet ends
// insert mode, while F3 is a function key and Up only beeps, and both leave it on. Keys that type
// or delete single characters keep it, but deleting to the end or the whole line with Esc ends it.
INSTANTIATE_TEST_SUITE_P(
    LineEditor, InsertMode,
    ::testing::Values(InsertCase{K::Left, true}, InsertCase{ctrl(']'), true}, InsertCase{K::Right, true},
                      InsertCase{ctrl('\\'), true}, InsertCase{K::Home, true}, InsertCase{ctrl('K'), true},
                      InsertCase{K::End, true}, InsertCase{ctrl('N'), true}, InsertCase{K::CtrlLeft, true},
                      InsertCase{ctrl('B'), true}, InsertCase{K::CtrlRight, true}, InsertCase{ctrl('F'), true},
                      InsertCase{K::CtrlEnd, true}, InsertCase{ctrl('E'), true}, InsertCase{testing::escKey, true},
                      InsertCase{ctrl('J'), true}, InsertCase{characterKey('x'), false},
                      InsertCase{ctrl('A'), false}, InsertCase{ctrl('H'), false}, InsertCase{K::Delete, false},
                      InsertCase{ctrl('I'), false}, InsertCase{ctrl('T'), false}, InsertCase{K::F3, false},
                      InsertCase{K::Up, false}),
                         [](const auto& info) { return "Key" + std::to_string(static_cast<int>(info.param.key)); });

}  // namespace
}  // namespace kz417
