// What kz417-download's --help and refusals say on Linux.
#include "platform/usage_texts.h"

#include "link/link_fault.h"

namespace kz417 {

const char* const com1Help = "serial device for COM1 (default ttyS0 or a USB adapter)";
const char* const com2Help = "serial device for COM2 (default ttyS1 or a USB adapter)";
// The single quotes make the shell pass 3 INBOD 1 as one argument instead of three.
const char* const sendHelp = "send e.g. '3 INBOD 1', no dialogue (see --port)";
const char shellQuote = '\'';
// Lines are broken by hand to stay within 80 columns. The 128+N is the status
// throwIfTerminationRequested gives RunEnded: SIGTERM, signal 15, ends with 143.
const char* const usageEndings =
    "\n"
    "Exit status: 0 at every orderly end (the end of the dialogue, QUIT, Ctrl-C at a\n"
    "question), 1 when the tool cannot start (no usable terminal, or a device it\n"
    "cannot use), 2 for a wrong command line or a definition refused, 128+N when\n"
    "ended by signal N.\n"
    "\n"
    "Examples:\n"
    "  kz417-download --simulate           try the whole job without hardware\n"
    "  kz417-download --com1 /dev/ttyUSB0  send through a USB adapter as COM1\n"
    "  kz417-download --plan boat1.txt --record boat2.txt\n"
    "                                      set up the next boat as the last one\n"
    "  kz417-download --send '3 INBOD 1'   send one definition from a script\n";

const char* const monitorDeviceHelp =
    "DEVICE is a serial device (set to 4800 baud 8N1 raw), or a file or pipe of\n"
    "recorded bytes; \"-\" reads standard input.\n";
// Two literals joined into one line with no newline at its end, unlike the DEVICE and SOURCE
// texts.
const char* const monitorPtyHelp =
    "create a pseudo-terminal and listen on it; its path is printed first, for "
    "kz417-download --com1 PATH";
const char* const fieldsSourceHelp =
    "SOURCE is a serial device on the bus (only read, never written), a file of\n"
    "recorded sentences, or \"-\" for standard input.\n";
const char* const listPortsCommand = "kz417-download --list-ports";
// Begins in mid-sentence and brings its own line break, so the text printed before it must lead up
// to the 3.
const char* const monitorEndedStatus =
    "3 when one of N\n"
    "downloads was not good, 128+N when ended by signal N (Ctrl-C: 130).\n";
// Ends in a space, not a newline, so more text can follow on the same line. SIGINT is signal 2,
// hence 130.
const char* const fieldsEndedStatus =
    "128+N when ended by\n"
    "signal N (Ctrl-C: 130). ";

}  // namespace kz417
