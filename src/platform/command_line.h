#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kz417 {

// What the command line asks for.
struct CommandLine {
  std::string com1Device = "/dev/ttyS0";
  std::string com2Device = "/dev/ttyS1";
};

struct ParsedCommandLine {
  enum class Outcome {
    Run,   // go on with the options
    Help,  // print the usage on standard output, exit 0
    Error, // print message and the usage hint on standard error, exit 2
  };
  Outcome outcome = Outcome::Run;
  CommandLine options;
  std::string message;  // for Error: one line naming what is wrong
};

// Reads the options (getopt_long; long options may be shortened while they
// stay unambiguous). Arguments after the program name.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();
// The line that follows an error message.
std::string usageHint();

// The status bar's 29-character notice: which devices COM1 and COM2 lead to,
// by the last part of their paths ("COM1 ttyS0  COM2 ttyUSB0").
std::string portNotice(const CommandLine& options);

}  // namespace kz417
