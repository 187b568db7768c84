#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kz417 {

struct OperatorConsole;

inline constexpr std::size_t maximumAnswerLength = 255;

// Reads one answer typed behind the prompt just written. Ends the run
// (throws RunEnded with status 0) on "QUIT" and on Ctrl-C / Ctrl-Break.
// A pre-typed answer (from a plan) stands in the line as if typed, the edit
// position behind it; a line typed again after "Redo from start" starts
// empty.
std::string readAnswer(OperatorConsole& console, std::string_view pretyped = {});

// Cuts the answer out of a typed line; nothing when the line must be typed
// again ("Redo from start").
std::optional<std::string> cutAnswer(std::string_view line);

// Copies the text with a to z in upper case; every other byte unchanged.
std::string upperCase(std::string_view text);

}  // namespace kz417
