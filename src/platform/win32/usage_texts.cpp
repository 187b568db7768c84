// What kz417-download's --help and refusals say on Windows.
#include "platform/usage_texts.h"

#include "link/link_fault.h"

namespace kz417 {

// Windows names COM ports. cmd and PowerShell both quote with double quotes
// (cmd splits '3 INBOD 1' at its blanks), and PowerShell starts a program
// of the current folder only as .\kz417-download: every example pastes
// into both.
const char* const com1Help = "serial port for COM1 (default COM1 or an adapter)";
const char* const com2Help = "serial port for COM2 (default COM2 or an adapter)";
const char* const sendHelp = "send e.g. \"3 INBOD 1\", no dialogue (see --port)";
const char shellQuote = '"';
const char* const usageEndings =
    "\n"
    "Exit status: 0 at every orderly end (the end of the dialogue, QUIT, Ctrl-C at a\n"
    "question), 1 when the tool cannot start (no usable console, or a port it\n"
    "cannot use), 2 for a wrong command line or a definition refused, 129 when the\n"
    "window was closed, 130 when Ctrl-C or Ctrl-Break ended --send.\n"
    "\n"
    "Examples, in the program's folder (each line pastes into cmd and PowerShell):\n"
    "  .\\kz417-download --simulate         try the whole job without hardware\n"
    "  .\\kz417-download --list-ports       the COM ports of this computer\n"
    "  .\\kz417-download --com1 COM3        send through a USB adapter as COM1\n"
    "  .\\kz417-download --plan boat1.txt --record boat2.txt\n"
    "                                      set up the next boat as the last one\n"
    "  .\\kz417-download --com1 COM3 --send \"3 INBOD 1\"\n"
    "                                      send one definition from a script\n";

// The companions listen on COM ports; --pty's line is a named pipe, which
// kz417-download on the same computer sends to as to a COM port.
const char* const monitorDeviceHelp =
    "DEVICE is a COM port (COM4; set to 4800 baud 8N1 raw), or a file or pipe of\n"
    "recorded bytes; \"-\" reads standard input.\n";
const char* const monitorPtyHelp =
    "create a named pipe and listen on it; its name is printed first, for "
    ".\\kz417-download --com1 NAME";
const char* const fieldsSourceHelp =
    "SOURCE is a COM port on the bus (COM4; only read, never written), a file of\n"
    "recorded sentences, or \"-\" for standard input.\n";
const char* const listPortsCommand = ".\\kz417-download --list-ports";
// What the console ends a companion with: Ctrl-C or Ctrl-Break, or the
// window closed.
const char* const monitorEndedStatus =
    "3 when one of N\n"
    "downloads was not good, 130 when ended by Ctrl-C or Ctrl-Break, 129 when\n"
    "the window was closed.\n";
const char* const fieldsEndedStatus =
    "130 when ended by Ctrl-C\n"
    "or Ctrl-Break, 129 when the window was closed.\n";

}  // namespace kz417
