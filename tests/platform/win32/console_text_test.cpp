// What the Windows console output makes of the live table's text: the
// escape sequences carried out through the console's calls, and nothing of
// them left to show as text.
#include <gtest/gtest.h>

#include "fields/live_block.h"
#include "platform/win32/console_text.h"

namespace kz417 {
namespace {

using Kind = ConsoleStep::Kind;

ConsoleStep text(const std::string& what) {
  ConsoleStep step;
  step.text = what;
  return step;
}

ConsoleStep move(Kind kind, int count, int column = 0) {
  ConsoleStep step;
  step.kind = kind;
  step.count = count;
  step.column = column;
  return step;
}

ConsoleStep style(std::vector<int> codes) {
  ConsoleStep step = move(Kind::Style, 0);
  step.codes = std::move(codes);
  return step;
}

TEST(ConsoleText, TheLiveBlockDrawnOverItselfIsCursorMovesTextAndErasures) {
  LiveBlock block;
  // The first draw starts where the cursor stands; the second goes back up
  // the two rows of the first, and erases what a longer block left below.
  EXPECT_EQ(consoleSteps(block.redraw({"# COM3: 1 sentence", "SDDBT 3"}, 25, 80)),
            (std::vector<ConsoleStep>{text("\r# COM3: 1 sentence"), move(Kind::EraseLine, 0), text("\nSDDBT 3"),
                                      move(Kind::EraseLine, 0), text("\n"), move(Kind::EraseDisplay, 0)}));
  EXPECT_EQ(consoleSteps(block.redraw({"# COM3: 2 sentences"}, 25, 80)),
            (std::vector<ConsoleStep>{move(Kind::CursorUp, 2), text("\r# COM3: 2 sentences"), move(Kind::EraseLine, 0),
                                      text("\n"), move(Kind::EraseDisplay, 0)}));
}

TEST(ConsoleText, SequencesByTheirParametersAndTheOnesNoCallCarriesOut) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<ConsoleStep> steps;
  };
  const Case cases[] = {
      {"a missing count is 1", "\x1b[A\x1b[B\x1b[C\x1b[D",
       {move(Kind::CursorUp, 1), move(Kind::CursorDown, 1), move(Kind::CursorRight, 1), move(Kind::CursorLeft, 1)}},
      {"a count of 0 moves as 1 does", "\x1b[0A", {move(Kind::CursorUp, 1)}},
      {"counts of several digits", "\x1b[12A\x1b[40G", {move(Kind::CursorUp, 12), move(Kind::Column, 40)}},
      {"a position by row and column, each 1 when missing", "\x1b[5;17H\x1b[H\x1b[;3f",
       {move(Kind::Position, 5, 17), move(Kind::Position, 1, 1), move(Kind::Position, 1, 3)}},
      {"erasures by their kind", "\x1b[K\x1b[1K\x1b[2K\x1b[J\x1b[2J",
       {move(Kind::EraseLine, 0), move(Kind::EraseLine, 1), move(Kind::EraseLine, 2), move(Kind::EraseDisplay, 0),
        move(Kind::EraseDisplay, 2)}},
      {"graphic rendition, none given being 0", "\x1b[m\x1b[1;7;31m", {style({0}), style({1, 7, 31})}},
      {"the cursor hidden and shown", "\x1b[?25l\x1b[?25h", {move(Kind::ShowCursor, 0), move(Kind::ShowCursor, 1)}},
      {"others left out, text around them kept", "a\x1b[?1049hb\x1b[5nc\x1b" "7d",
       {text("a"), text("b"), text("c"), text("d")}},
      {"a sequence cut off by the end of the text shows nothing", "row\x1b[1", {text("row")}},
      {"a lone escape at the end", "row\x1b", {text("row")}},
      {"line ends and carriage returns stay text", "a\r\nb\r", {text("a\r\nb\r")}},
  };
  for (const Case& c : cases) EXPECT_EQ(consoleSteps(c.bytes), c.steps) << c.what;
}

TEST(ConsoleText, GraphicRenditionAsConsoleAttributes) {
  constexpr unsigned short grey = 0x07;       // the console's usual grey on black
  constexpr unsigned short reverse = 0x4000;  // COMMON_LVB_REVERSE_VIDEO
  struct Case {
    std::vector<int> codes;
    unsigned short from;
    unsigned short attributes;
  };
  const Case cases[] = {
      {{31}, grey, 0x04},          // a terminal's red is the console's 4
      {{34}, grey, 0x01},          // and its blue the console's 1
      {{33, 46}, grey, 0x36},      // yellow (red and green) on cyan (green and blue)
      {{1}, grey, 0x0F},           // bold is the bright colour
      {{1, 22}, grey, grey},
      {{7}, grey, grey | reverse},
      {{7, 27}, grey, grey},
      {{92, 101}, grey, 0xCA},     // bright green on bright red
      {{0}, 0x1F | reverse, grey},  // back to what the console had
      {{39, 49}, 0x41, grey},
  };
  for (const Case& c : cases) {
    std::string codes;
    for (int code : c.codes) codes += std::to_string(code) + " ";
    EXPECT_EQ(attributesAfter(c.codes, c.from, grey), c.attributes) << codes;
  }
}

}  // namespace
}  // namespace kz417
