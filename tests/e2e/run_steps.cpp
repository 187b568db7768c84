/*
 * Drives the tool's screens as an operator would, waiting for a prompt before the next key, and
 * builds the bytes and text that tests compare with its output. The two walks run in order: the
 * second starts at the port question where the first ends.
 */
#include "e2e/run_steps.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace kz417::testing {

void answer(TerminalSession& session, std::string_view text) {
  session.typeText(text);
  session.press(VTERM_KEY_ENTER);
}

void toPortQuestion(TerminalSession& session) {
  // A failed ASSERT returns from this helper only, so a caller must test HasFatalFailure() before
  // going on.
  ASSERT_TRUE(session.waitForText(10, "Press <ENTER> to continue:")) << session.screenDump();
  session.press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.waitForText(19, "c)  Press <ENTER> to continue:")) << session.screenDump();
  session.press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.waitForText(4, portPrompt)) << session.screenDump();
}

void toReadyQuestion(TerminalSession& session, std::string_view port) {
  answer(session, port);
  ASSERT_TRUE(session.waitForText(5, slotPrompt)) << session.screenDump();
  answer(session, "1");
  ASSERT_TRUE(session.waitForText(12, "Enter the address field: $")) << session.screenDump();
  answer(session, "inbod");
  ASSERT_TRUE(session.waitForText(8, "Commas to count in:")) << session.screenDump();
  answer(session, "1");
  ASSERT_TRUE(session.waitForText(22, readyPrompt)) << session.screenDump();
}

std::string inbodSlot1Download() {
  // The literal is split because \x takes every hex digit after it: "\x011" would be one escape,
  // not byte 1 and then '1'.
  const std::string body = "$0INBOD\x01" "1";
  std::string download = body + "\x7E";
  for (int frame = 2; frame <= 10; ++frame) download += body + "\x66";
  return download;
}

std::vector<std::uint8_t> downloadOf(int slot, const std::vector<int>& payload) {
  int check = 0;
  for (int value : payload) check ^= value;
  std::vector<std::uint8_t> bytes;
  for (int frame = 1; frame <= 10; ++frame) {
    bytes.push_back(0x24);
    bytes.push_back(static_cast<std::uint8_t>('0' + slot - 1));
    for (int value : payload) bytes.push_back(static_cast<std::uint8_t>(value));
    // For INBOD with one comma the XOR is 0x7E; slot 1 gives 0x7E ^ 24 = 0x66 in later frames,
    // slot 3 gives 0x7E ^ 32 = 0x5E.
    bytes.push_back(static_cast<std::uint8_t>(frame == 1 ? check : check ^ ((slot - 1) * 4 + 24)));
  }
  return bytes;
}

std::string hexLines(const std::string& line, const std::vector<std::uint8_t>& download) {
  std::string text = line + "\n";
  for (std::size_t frame = 0; frame < 10; ++frame) {
    for (std::size_t i = 0; i < 10; ++i) {
      char hex[4];
      // The index is unchecked: download must hold at least 100 bytes.
      std::snprintf(hex, sizeof hex, "%02X", download[frame * 10 + i]);
      text += (i ? " " : "") + std::string(hex);
    }
    text += "  frame " + std::to_string(frame + 1) + "\n";
  }
  return text;
}

void expectTerminalAsFound(TerminalSession& session) {
  // EXPECT, not ASSERT, so one failure still lets the screen and cursor be checked.
  EXPECT_TRUE(sameTermios(session.initialTermios(), session.currentTermios()))
      << "before: " << describeTermios(session.initialTermios())
      << "\nafter:  " << describeTermios(session.currentTermios());
  EXPECT_FALSE(session.altScreen());
  EXPECT_TRUE(session.cursorVisible());
}

}  // namespace kz417::testing
