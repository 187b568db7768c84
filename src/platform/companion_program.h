#pragma once

// What kz417-monitor and kz417-fields share around their own work, the same
// on both platforms: the command line read with the same words for what is
// wrong with it, the signals that end a run, and the last word on a failure.

#include <getopt.h>

#include <optional>
#include <string>

namespace kz417 {

struct CompanionProgram {
  const char* name;           // "kz417-monitor": before each message, and in the version
  const char* usage;          // what --help prints
  const char* shortOptions;   // getopt's letters, h and V among them
  const option* longOptions;  // help and version among them, ending in a row of zeros
};

// Prints "NAME: MESSAGE" and the hint to --help on standard error; 2, the
// exit status of a wrong command line.
int wrongCommandLine(const CompanionProgram& program, const std::string& message);

// The next of the program's own options by its letter (optarg holds its
// argument), or -1 once there are none left. --help and --version are
// answered here, and so are a missing argument and an unknown option: they
// end the reading with -1 and FINISHED holding the exit status.
int nextOption(const CompanionProgram& program, int argc, char** argv, std::optional<int>& finished);

// From here on SIGINT, SIGTERM and SIGHUP, or on Windows Ctrl-C, Ctrl-Break
// and a closing window, only end the run (termination.h): stopSignal() then
// names the signal, for the status 128 + signal.
void catchStopSignals();
int stopSignal();  // 0 while none came

// RUN's status; a failure that escapes it is told as "NAME: WHAT" on
// standard error and ends with status 1.
int runCompanion(const CompanionProgram& program, int (*run)(int, char**), int argc, char** argv);

}  // namespace kz417
