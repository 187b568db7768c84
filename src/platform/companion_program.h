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
  std::string usageEnd;     // after them and a blank line: paragraphs apart by blank lines, fitted anew
};

// --help: the start, a row for each option and for -h and -V, the end
// fitted within 80 columns.
std::string companionUsage(const CompanionProgram& program, const std::vector<CompanionOption>& options);

// Prints "NAME: MESSAGE" and the hint to --help on standard error; 2, the
// exit status of a wrong command line.
int wrongCommandLine(const CompanionProgram& program, const std::string& message);

// Prints "NAME: WHAT" on standard error, fitted as kz417-download's
// messages are (fittedMessage).
void tellFailure(const CompanionProgram& program, const std::string& what);

// Reads the command line's options by the table; OPERANDS gets the words
// that are none (options may come after them). Nothing when the program
// goes on; else the exit status it ends with: 0 after --help or --version
// (printed here), 2 after a wrong option or argument (told here).
std::optional<int> readCompanionOptions(const CompanionProgram& program, const std::vector<CompanionOption>& options,
                                        int argc, char** argv, std::vector<std::string>& operands);

// Standard output flushed; false, with the failure told on standard error
// ("cannot write to standard output: No space left on device"), when what
// was written to it could not be. A program ends with status 2 then.
bool flushOutput(const CompanionProgram& program);

// What the SOURCE or DEVICE word of a command line (OPERAND names which)
// stands for: "-", a path as it stands, or a name alone, which is a file of
// the current folder or, as kz417-download --com1 takes it, the platform's
// serial device of that name (ttyUSB0: /dev/ttyUSB0). A name that could be
// either is refused, and so is one that is neither.
struct CompanionSource {
  std::string path;     // what to open; empty when refused
  std::string refusal;  // why the word names nothing to open
  int status = 0;       // the refusal's exit status: 2 for a word of the wrong form, 1 for nothing there
};
CompanionSource companionSource(const std::string& word, const std::string& operand);
// A refused source told on standard error, with the hint to --help for a
// word of the wrong form; its status.
int tellRefusal(const CompanionProgram& program, const CompanionSource& source);

// From here on SIGINT, SIGTERM and SIGHUP, or on Windows Ctrl-C, Ctrl-Break
// and a closing window, only end the run (termination.h): stopSignal() then
// names the signal, for the status 128 + signal.
void catchStopSignals();
int stopSignal();  // 0 while none came

// RUN's status; a failure that escapes it is told as "NAME: WHAT" on
// standard error and ends with status 1.
int runCompanion(const CompanionProgram& program, int (*run)(int, char**), int argc, char** argv);

}  // namespace kz417
