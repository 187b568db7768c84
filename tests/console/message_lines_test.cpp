// The one word-wrapping of messages, on the screen and on standard error.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/message_lines.h"

namespace kz417 {
namespace {

struct WrapCase {
  const char* name;
  std::string text;
  std::size_t width;
  // Blanks put before continuation lines only, and counted in the width. A line end in the text
  // starts afresh without them.
  std::size_t indent;
  std::vector<std::string> lines;
};

// With width 9 and indent 2, "  three" takes 7 columns and " four" would make 12, so each word
// gets its own line. A word too long for a line starts on a new one and is cut to what the indent
// leaves: at width 10 that is 8 characters, so 21 characters become 8, 8 and 5. A kz417 command
// and its option count as one word: "then" and the 27 characters of the command need 32 columns,
// too many for 30, so the command moves down whole.
const WrapCase wrapCases[] = {
    {"FitsAsItIs", "Cannot open COM3.", 20, 0, {"Cannot open COM3."}},
    {"ExactlyTheWidth", "abc def", 7, 0, {"abc def"}},
    {"BrokenBetweenWordsNeverInOne", "the terminal type 'dumb' (TERM) cannot move", 32, 0,
     {"the terminal type 'dumb' (TERM)", "cannot move"}},
    {"ContinuationIndented", "one two three four", 9, 2, {"one two", "  three", "  four"}},
    {"LineEndsKeptEachLineWrappedOnItsOwn", "needs a terminal\nof at least 80 columns", 12, 2,
     {"needs a", "  terminal", "of at least", "  80 columns"}},
    {"RunsOfBlanksAreOneBreak", "a   b", 10, 0, {"a b"}},
    {"AnEmptyLineStays", "a\n\nb", 10, 0, {"a", "", "b"}},
    {"AnUnbrokenBlankJoinsWordsAndPrintsAsABlank",
     std::string("then type kz417-download") + unbrokenBlank + "--list-ports", 30, 2,
     {"then type", "  kz417-download --list-ports"}},
    {"ACommandToTypeIsNeverBroken", "then kz417-download --list-ports shows them", 30, 2,
     {"then", "  kz417-download --list-ports", "  shows them"}},
    {"AQuotedCommandToo", "Try now 'kz417-fields --help'", 24, 2, {"Try now", "  'kz417-fields --help'"}},
    {"AWindowsCommandToo", "then .\\kz417-download --list-ports", 32, 2, {"then", "  .\\kz417-download --list-ports"}},
    {"AnotherProgramsOptionsStillBreak", "sudo usermod -aG dialout", 12, 0, {"sudo usermod", "-aG dialout"}},
    {"AWordLongerThanALineIsCut", "x /dev/serial/by-id/usb", 10, 2, {"x", "  /dev/ser", "  ial/by-i", "  d/usb"}},
};

void PrintTo(const WrapCase& c, std::ostream* out) { *out << c.name; }

class WrappedLines : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrappedLines, BreakAtBlanksWithinTheWidth) {
  const WrapCase& c = GetParam();
  const std::vector<std::string> lines = wrappedLines(c.text, c.width, c.indent);
  EXPECT_EQ(lines, c.lines);
  // Checks the limit apart from the expected lines, so a table entry that is itself too wide also
  // fails.
  for (const std::string& line : lines) EXPECT_LE(line.size(), c.width) << line;
}

INSTANTIATE_TEST_SUITE_P(Cases, WrappedLines, ::testing::ValuesIn(wrapCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FittedMessage, AMessageLongerThanATerminalGoesOnIndentedInLinesOf79) {
  // The first line ends after 76 columns because " directory)." would make 88. The second ends
  // after "--com1" at 72, since " DEVICE;" would make 80, one more than allowed.
  const std::string message =
      "kz417-download cannot use --com1: /dev/ttyUSB7 is not there (No such file or directory). Plug the adapter in, "
      "or name the serial device with --com1 DEVICE; kz417-download --list-ports shows the serial devices present.";
  EXPECT_EQ(fittedMessage(message),
            "kz417-download cannot use --com1: /dev/ttyUSB7 is not there (No such file or\n"
            "  directory). Plug the adapter in, or name the serial device with --com1\n"
            "  DEVICE; kz417-download --list-ports shows the serial devices present.");
  // A message that fits comes back unchanged, with no line end added.
  EXPECT_EQ(fittedMessage("kz417-download: 1 definition listed; nothing was sent."),
            "kz417-download: 1 definition listed; nothing was sent.");
}

}  // namespace
}  // namespace kz417
