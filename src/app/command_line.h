#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/serial_ports.h"

namespace kz417 {


// What the command line asks for.
struct CommandLine {
  std::string com1Device = defaultCom1Device;
  std::string com2Device = defaultCom2Device;
  // Named with --com1 / --com2; otherwise the port leads to the device
  // present on this machine (defaultPortDevices).
  bool com1Named = false;
  bool com2Named = false;
  // COM1 and COM2 both lead to a stand-in display on a pseudo-terminal that
  // the tool creates and listens on; what it received is told at the end.
  bool simulate = false;
  // The dialogue with each definition of this file pre-typed in turn.
  std::string planFile;
  // Each download appended to this file with its time, device and outcome.
  std::string recordFile;
  // Definition lines sent in order to sendPort's device, with no dialogue.
  std::vector<std::string> sendDefinitions;
  // --port: the port --send sends to; 0 where the command line does not say.
  int portChosen = 0;
  // With a plan or sends: their frames shown, nothing opened or sent.
  bool dryRun = false;
};

struct ParsedCommandLine {
  enum class Outcome {
    Run,   // go on with the options
    Help,  // print the usage on standard output, exit 0
    Version,    // print "kz417-download 1.0", exit 0
    ListPorts,  // print the serial devices present, exit 0
    Error, // print message and the usage hint on standard error, exit 2
  };
  Outcome outcome = Outcome::Run;
  CommandLine options;
  std::string message;  // for Error: one line naming what is wrong
};

// Reads the options (getopt_long; long options may be shortened while they
// stay unambiguous; -h and -V stand for --help and --version). Arguments
// after the program name.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();
std::string versionText();
// The line that follows an error message.
std::string usageHint();

// The device a COM port (1 or 2) leads to now: the one named with --com1 or
// --com2, else the platform's default as present at this moment, which is
// never the device the other port is named for.
std::string portDevice(const CommandLine& options, int portNumber);

// The port --send sends to: the one --port chooses; without it the one
// port named, when only --com2 is; else COM1.
int sendPort(const CommandLine& options);

// A port and the device it leads to now, as the progress line and the
// record name them: "COM2 (/dev/ttyUSB0)".
std::string portAndDevice(const CommandLine& options, int portNumber);

// The status bar's 29-character notice: which devices COM1 and COM2 lead to,
// by the last part of their paths ("COM1 ttyS0  COM2 ttyUSB0").
std::string portNotice(const CommandLine& options);
// The notice for the devices the ports lead to now, as the platform names
// them (shownDevice), the ABSENT port's (1 or 2) as one with nothing behind
// it.
std::string presentPortNotice(const CommandLine& options, int absentPort = 0);

}  // namespace kz417
