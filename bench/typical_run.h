#pragma once

// The prompts of the typical road through kz417-download and its answers,
// shared by the benchmark on Linux and the one under wine.

#include <string>

#include "tool_session.h"

namespace kz417::bench {

inline constexpr const char* introductionPrompt = " Press <ENTER> to continue: ";
inline constexpr const char* instructionsPrompt = "c)  Press <ENTER> to continue: ";
inline constexpr const char* portPrompt = " Enter the COM port number to use (1 or 2) and press <ENTER>   : ";
inline constexpr const char* slotPrompt = " Enter the memory location number for the new sentence (1 - 10): ";
inline constexpr const char* addressPrompt = " Enter the address field: $";
inline constexpr const char* commaPrompt = " Commas to count in: ";
inline constexpr const char* readyPrompt = " Ready to transmit, is the sentence above correct (Y/N): ";
inline constexpr const char* downloadingLine = " Downloading sentence, please wait...";
inline constexpr const char* goodPrompt = " Did the display on the KZ-417 show 'Good' (Y/N): ";
inline constexpr const char* anotherPrompt = " Would you like to download another sentence (Y/N): ";
inline constexpr const char* statusBar = "Enter 'QUIT' to exit";

inline constexpr double promptTimeout = 10;

// Tells why the benchmark cannot go on, with the screen as it stands, and
// exits with status 2.
[[noreturn]] void giveUp(const std::string& why, ToolSession* session = nullptr);

void expectPrompt(ToolSession& session, int row, const char* prompt, double timeout = promptTimeout);

// The status bar and the introduction prompt with the cursor behind it.
bool firstScreenShown(ToolSession& session);

// From the instructions prompt to the ready prompt: COM port 1, slot 3,
// inbod, one comma.
void answerSentenceQuestions(ToolSession& session);

}  // namespace kz417::bench
