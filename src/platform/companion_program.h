#pragma once

// What kz417-monitor and kz417-fields share around their own work, the same
// on both platforms: the command line read from one table of options, with
// the same words for what is wrong with it, the signals that end a run, and
// the last word on a failure.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kz417 {

// One option of a companion: its --help row and its reading come from here.
struct CompanionOption {
  const char* name;      // "baud" for --baud
  char letter;           // 'b' for -b
  const char* argument;  // what the help calls its argument ("RATE"); nullptr when it takes none
  std::string help;      // the row's words, fitted into the help column
  // Takes the argument (empty for an option without one); answers what is
  // wrong with it, or nothing.
  std::function<std::string(const std::string&)> take;
};

struct CompanionProgram {
  const char* name;         // "kz417-monitor": before each message, and in the version
  std::string usageStart;   // --help before the option rows, ending in a blank line
  std::string usageEnd;     // and after them, beginning with one
};

// --help: the start, a row for each option and for -h and -V, the end.
std::string companionUsage(const CompanionProgram& program, const std::vector<CompanionOption>& options);

// Prints "NAME: MESSAGE" and the hint to --help on standard error; 2, the
// exit status of a wrong command line.
int wrongCommandLine(const CompanionProgram& program, const std::string& message);

// Reads the command line's options by the table; OPERANDS gets the words
// that are none (options may come after them). Nothing when the program
// goes on; else the exit status it ends with: 0 after --help or --version
// (printed here), 2 after a wrong option or argument (told here).
std::optional<int> readCompanionOptions(const CompanionProgram& program, const std::vector<CompanionOption>& options,
                                        int argc, char** argv, std::vector<std::string>& operands);

// From here on SIGINT, SIGTERM and SIGHUP, or on Windows Ctrl-C, Ctrl-Break
// and a closing window, only end the run (termination.h): stopSignal() then
// names the signal, for the status 128 + signal.
void catchStopSignals();
int stopSignal();  // 0 while none came

// RUN's status; a failure that escapes it is told as "NAME: WHAT" on
// standard error and ends with status 1.
int runCompanion(const CompanionProgram& program, int (*run)(int, char**), int argc, char** argv);

}  // namespace kz417
