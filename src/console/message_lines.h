#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kz417 {

// The width of a message on standard error: 79, not 80, since a console
// that wraps as soon as a line fills its last column (the Windows console)
// would follow a line of 80 with an empty one.
inline constexpr std::size_t messageWidth = 79;

// A blank that is no place to break: words joined by it (a parenthesis, a
// command to type) stay on one line, and it is printed as a blank.
inline constexpr char unbrokenBlank = '\x1f';

// The one word-wrapping of the tool's messages, on the screen and on
// standard error alike: each line of TEXT (its line ends kept) broken at
// blanks into lines of at most WIDTH characters, each line after the first
// of a paragraph indented by INDENT blanks. A word longer than a line is
// cut; an empty paragraph is an empty line. An unbrokenBlank comes out as a
// blank. A command to type, one of the programs' names and the options
// after it ("kz417-download --list-ports"), is never broken.
std::vector<std::string> wrappedLines(std::string_view text, std::size_t width, std::size_t indent = 0);

// MESSAGE as it goes to standard error: wrapped within messageWidth, what
// follows a break indented by two blanks, the lines joined by line ends
// (none after the last).
std::string fittedMessage(std::string_view message);

}  // namespace kz417
