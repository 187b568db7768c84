#pragma once

// Steps of a run through the real tool, shared by the end-to-end tests of
// faults and signals.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/terminal_session.h"

namespace kz417::testing {

inline const std::string portPrompt = " Enter the COM port number to use (1 or 2) and press <ENTER>   :";
inline const std::string slotPrompt = " Enter the memory location number for the new sentence (1 - 10):";
inline const std::string readyPrompt = " Ready to transmit, is the sentence above correct (Y/N):";
inline const std::string goodPrompt = " Did the display on the KZ-417 show 'Good' (Y/N):";
inline const std::string anotherPrompt = " Would you like to download another sentence (Y/N):";
inline const std::string tryAgainPrompt = " Do you want to try again (Y/N):";

// The text and Enter.
void answer(TerminalSession& session, std::string_view text);

// From the start through the introduction and the instructions.
void toPortQuestion(TerminalSession& session);

// From the port question: the port given, slot 1, INBOD, one comma, up to
// "Ready to transmit".
void toReadyQuestion(TerminalSession& session, std::string_view port);

// The 100 bytes of slot 1, INBOD, one comma: ten frames, the first ending in
// the check byte, the nine after it in the repeat check byte.
std::string inbodSlot1Download();

// A download's 100 bytes written from the frame table: "$", the slot
// character, the seven payload values, the check byte (XOR of the payload)
// in frame 1, check XOR ((slot - 1) * 4 + 24) in frames 2 to 10.
std::vector<std::uint8_t> downloadOf(int slot, const std::vector<int>& payload);

// What --dry-run shows of a download: the definition line, then a line a
// frame, its bytes as upper-case hexadecimal and "  frame n".
std::string hexLines(const std::string& line, const std::vector<std::uint8_t>& download);

// The terminal's settings as before the run, the main screen back.
void expectTerminalAsFound(TerminalSession& session);

}  // namespace kz417::testing
