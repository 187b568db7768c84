/*
 * Checks how an argument list becomes an outcome, a message and a set of options, and what is then
 * derived from those options: the port to send to, the notice naming both ports and the device
 * behind a port. The two large tests walk tables whose rows pair arguments with the expected
 * result, leaving unmentioned fields at their defaults. The others compare fixed texts, in whole
 * or in part, or query the options directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace kz417 {
namespace {

using Outcome = ParsedCommandLine::Outcome;

// Covers the device options, the simulation switch and the options that only show something, along
// with abbreviations and refusals. A new spelling or refusal needs only a new row.
TEST(CommandLine, EachArgumentListGivesItsOutcome) {
  // Rows are filled in member order, so a row that states a later member must also state those
  // before it: the one for --com2=/dev/ttyACM0 repeats the empty message and the default com1 to
  // reach com2.
  struct Case {
    std::vector<std::string> arguments;
    Outcome outcome;
    std::string message = "";  // for Error
    // Both device defaults are the values expected when the arguments name no device, so a row
    // without them also checks that nothing else changed the devices.
    std::string com1 = "/dev/ttyS0";
    std::string com2 = "/dev/ttyS1";
    bool simulate = false;
  };
  // Shared by two rows that give the device option after and before --simulate, so the refusal
  // must not depend on the order of the two.
  const std::string simulateWithDevice =
      "kz417-download: '--simulate' leads COM1 and COM2 to the stand-in display: give no '--com1' or '--com2' "
      "with it";
  // Only the tail of the message; each row puts the option and the name as typed in front of it.
  // COMPORT is the counterexample: it begins with COM but has no number, and is accepted as a
  // device under /dev.
  const std::string windowsName =
      "a Windows port name; on Linux a serial device is ttyS0, ttyUSB0, ttyACM0 or a /dev/serial/by-id/ name "
      "(kz417-download --list-ports shows the serial devices present)";
  // Abbreviated long options work while they fit one option: --sim and --list are accepted, but
  // --com fits both --com1 and --com2 and is refused. An empty value, as in --com1=, is reported
  // just like an absent one.
  const Case cases[] = {
      {{}, Outcome::Run},
      {{"--com1", "/dev/ttyUSB0"}, Outcome::Run, "", "/dev/ttyUSB0"},
      {{"--com2=/dev/ttyACM0"}, Outcome::Run, "", "/dev/ttyS0", "/dev/ttyACM0"},
      {{"--com2", "/dev/a", "--com1", "/dev/b"}, Outcome::Run, "", "/dev/b", "/dev/a"},
      {{"--com1", "/dev/a", "--com1", "/dev/b"}, Outcome::Run, "", "/dev/b"},  // the last one counts
      {{"--com1", "--com2"}, Outcome::Run, "", "/dev/--com2"},  // an argument, taken as a device's name
      // A name without a slash is the device of that name under /dev, as
      // the status bar and --list-ports name them; Windows names are refused.
      {{"--com1", "ttyUSB0"}, Outcome::Run, "", "/dev/ttyUSB0"},
      {{"--com2=ttyACM1"}, Outcome::Run, "", "/dev/ttyS0", "/dev/ttyACM1"},
      {{"--com1", "./ttyUSB0"}, Outcome::Run, "", "./ttyUSB0"},
      {{"--com1", "COM3"}, Outcome::Error, "kz417-download: --com1 'COM3': " + windowsName},
      {{"--com2", "com12"}, Outcome::Error, "kz417-download: --com2 'com12': " + windowsName},
      {{"--com1", "\\\\.\\COM3"}, Outcome::Error, "kz417-download: --com1 '\\\\.\\COM3': " + windowsName},
      {{"--com1", "COMPORT"}, Outcome::Run, "", "/dev/COMPORT"},
      {{"--simulate"}, Outcome::Run, "", "/dev/ttyS0", "/dev/ttyS1", true},
      {{"--sim"}, Outcome::Run, "", "/dev/ttyS0", "/dev/ttyS1", true},
      {{"--help"}, Outcome::Help},
      {{"--he"}, Outcome::Help},
      {{"-h"}, Outcome::Help},
      {{"--com1", "/dev/x", "--help"}, Outcome::Help, "", "/dev/x"},
      {{"--version"}, Outcome::Version},
      {{"-V"}, Outcome::Version},
      {{"-hV"}, Outcome::Version},  // short options go together; the last one counts
      {{"--list-ports"}, Outcome::ListPorts},
      {{"--list"}, Outcome::ListPorts},
      {{"--com1", "/dev/ttyUSB0", "--list-ports"}, Outcome::ListPorts, "", "/dev/ttyUSB0"},
      {{"--com2"}, Outcome::Error, "kz417-download: option '--com2' needs an argument"},
      {{"--com1="}, Outcome::Error, "kz417-download: option '--com1' needs an argument"},
      // An unknown option in the words of kz417-monitor and kz417-fields.
      {{"--com"}, Outcome::Error, "kz417-download: ambiguous option '--com' (--com1 or --com2)"},
      {{"--baud", "4800"}, Outcome::Error, "kz417-download: unknown option '--baud'"},
      {{"--versions"}, Outcome::Error, "kz417-download: unknown option '--versions'"},
      {{"--simulate=yes"}, Outcome::Error, "kz417-download: option '--simulate' takes no argument"},
      {{"--version=2"}, Outcome::Error, "kz417-download: option '--version' takes no argument"},
      {{"--list-ports=all"}, Outcome::Error, "kz417-download: option '--list-ports' takes no argument"},
      {{"--help=me"}, Outcome::Error, "kz417-download: option '--help' takes no argument"},
      {{"-v"}, Outcome::Error, "kz417-download: unknown option '-v'"},
      {{"-s"}, Outcome::Error, "kz417-download: unknown option '-s'"},  // long options only
      {{"/dev/ttyS0"}, Outcome::Error, "kz417-download: unexpected argument '/dev/ttyS0'"},
      {{"--simulate", "COM1"}, Outcome::Error, "kz417-download: unexpected argument 'COM1'"},
      {{"--simulate", "--com1", "/dev/ttyUSB0"}, Outcome::Error, simulateWithDevice},
      {{"--com2=/dev/ttyS3", "--simulate"}, Outcome::Error, simulateWithDevice},
  };
  // Each row is parsed afresh, so no options carry over from one row to the next.
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& argument : c.arguments) shown += " " + argument;
    // All rows share the same checks below, so a failure's source line alone would not tell which
    // row broke. The trace adds the command line to the failure report and ends with the
    // iteration.
    SCOPED_TRACE("kz417-download" + shown);
    const ParsedCommandLine parsed = parseCommandLine(c.arguments);
    // EXPECT lets the loop go on after a mismatch, so one run reports every failing row.
    EXPECT_EQ(parsed.outcome, c.outcome);
    EXPECT_EQ(parsed.message, c.message);
    // After an error the options are not compared, so rows that expect one need not state any
    // device. Help, Version and ListPorts rows are compared: --com1 /dev/x --help must still leave
    // /dev/x in the options.
    if (c.outcome != Outcome::Error) {
      EXPECT_EQ(parsed.options.com1Device, c.com1);
      EXPECT_EQ(parsed.options.com2Device, c.com2);
      EXPECT_EQ(parsed.options.simulate, c.simulate);
    }
  }
}

// Covers the options that plan, record, send or only show frames, and above all which of them may
// be combined. An accepted row has to end in Outcome::Run.
TEST(CommandLine, PlansRecordsSendsAndDryRuns) {
  struct Case {
    std::vector<std::string> arguments;
    // This one field decides the expected outcome as well: text here means Outcome::Error with
    // exactly that message.
    std::string message = "";  // empty: the run goes on
    std::string plan = "";
    std::string record = "";
    // Repeated --send options add up in the order given, unlike --com1, where the last one counts.
    std::vector<std::string> sends = {};
    bool dryRun = false;
    // Compared for every accepted row, including those with --plan, so sendPort must give 1 when
    // no port is named.
    int port = 1;  // where --send sends
  };
  // The port follows from three rules the rows pin down: --port decides when given, even against a
  // named device; otherwise a lone --com2 leads to port 2; and naming both devices, or neither,
  // leads to port 1.
  const Case cases[] = {
      {{"--plan", "boat1.txt"}, "", "boat1.txt"},
      {{"--plan", "boat1.txt", "--record", "boat2.txt"}, "", "boat1.txt", "boat2.txt"},
      {{"--plan=boat1.txt", "--dry-run"}, "", "boat1.txt", "", {}, true},
      {{"--send", "3 INBOD 1", "--send=6 PHLV 6", "--com1", "/dev/ttyUSB0"}, "", "", "", {"3 INBOD 1", "6 PHLV 6"}},
      {{"--send", "3 INBOD 1", "--record", "r.txt"}, "", "", "r.txt", {"3 INBOD 1"}},
      {{"--dry-run", "--send", "3 INBOD 1"}, "", "", "", {"3 INBOD 1"}, true},
      {{"--send", "3 INBOD 1", "--plan", "p.txt"},
       "kz417-download: '--send' sends without the dialogue and '--plan' runs it: give one of them"},
      {{"--send", "3 INBOD 1", "--simulate"}, "kz417-download: '--send' sends to a serial device: give no '--simulate' with it"},
      {{"--dry-run"}, "kz417-download: '--dry-run' shows the frames of '--send' or '--plan': give one of them"},
      {{"--dry-run", "--record", "r.txt"}, "kz417-download: '--dry-run' shows the frames of '--send' or '--plan': give one of them"},
      {{"--dry-run", "--plan", "p.txt", "--record", "r.txt"},
       "kz417-download: '--dry-run' opens and sends nothing: give no '--record' or '--simulate' with it"},
      // --send goes where the command line says: --port, else the one port named.
      {{"--com2", "/dev/pts/6", "--send", "3 SDDBT 3"}, "", "", "", {"3 SDDBT 3"}, false, 2},
      {{"--com1", "/dev/a", "--com2", "/dev/b", "--send", "3 SDDBT 3"}, "", "", "", {"3 SDDBT 3"}, false, 1},
      {{"--port", "2", "--send", "3 SDDBT 3"}, "", "", "", {"3 SDDBT 3"}, false, 2},
      {{"--port=2", "--com1", "/dev/a", "--send", "3 SDDBT 3"}, "", "", "", {"3 SDDBT 3"}, false, 2},
      {{"--port", "1", "--com2", "/dev/b", "--send", "3 SDDBT 3"}, "", "", "", {"3 SDDBT 3"}, false, 1},
      {{"--port", "3", "--send", "3 SDDBT 3"}, "kz417-download: --port '3': the port is 1 (COM1) or 2 (COM2)"},
      {{"--port", "COM2", "--send", "3 SDDBT 3"}, "kz417-download: --port 'COM2': the port is 1 (COM1) or 2 (COM2)"},
      {{"--port", "2"}, "kz417-download: '--port' chooses the port '--send' sends to: give it with '--send'"},
      {{"--port", "2", "--plan", "p.txt"},
       "kz417-download: '--port' chooses the port '--send' sends to: give it with '--send'"},
      {{"--port", "2", "--send", "3 SDDBT 3", "--dry-run"},
       "kz417-download: '--dry-run' sends nothing: give no '--port' with it"},
      {{"--send"}, "kz417-download: option '--send' needs an argument"},
      {{"--plan="}, "kz417-download: option '--plan' needs an argument"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& argument : c.arguments) shown += " " + argument;
    SCOPED_TRACE("kz417-download" + shown);
    const ParsedCommandLine parsed = parseCommandLine(c.arguments);
    // The outcome is derived from the message, so a parser that returned an error with no text
    // would fail here or at the next check.
    EXPECT_EQ(parsed.outcome, c.message.empty() ? Outcome::Run : Outcome::Error);
    EXPECT_EQ(parsed.message, c.message);
    // A refused command line leaves no options worth comparing, and the row states none.
    if (!c.message.empty()) continue;
    EXPECT_EQ(parsed.options.planFile, c.plan);
    EXPECT_EQ(parsed.options.recordFile, c.record);
    EXPECT_EQ(parsed.options.sendDefinitions, c.sends);
    EXPECT_EQ(parsed.options.dryRun, c.dryRun);
    // sendPort works the port out from the parsed options, so this checks the parser and the
    // derivation together.
    EXPECT_EQ(sendPort(parsed.options), c.port);
  }
}

// Fixes the parts of the help text that users and scripts may rely on while leaving the rest of
// its wording free. Failures print the whole text, since a missing part cannot be judged without
// it.
TEST(CommandLine, UsageVersionAndHint) {
  const std::string usage = usageText();
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(usage.rfind("Usage: kz417-download [OPTION]...\n", 0), 0u) << usage;
  // The newline put in front ties each entry to the start of a line, indentation included, and the
  // blank put after it keeps a longer name from matching.
  for (const char* line : {"      --com1 DEVICE", "      --com2 DEVICE", "      --simulate", "      --list-ports",
                           "  -h, --help", "  -V, --version"})
    EXPECT_NE(usage.find(std::string("\n") + line + " "), std::string::npos) << line << "\n" << usage;
  // What each exit status means, and two ways to start.
  for (const char* words : {"Exit status: 0 ", " 1 when", " 2 for a wrong command line", "128+N", "Examples:\n",
                            "\n  kz417-download --simulate ", "\n  kz417-download --com1 "})
    EXPECT_NE(usage.find(words), std::string::npos) << words << "\n" << usage;
  // Found first and checked once after the loop, so the failure shows the width of the worst line.
  std::size_t longest = 0;
  for (std::size_t start = 0, end = 0; start < usage.size(); start = end + 1) {
    end = usage.find('\n', start);
    // end is the position of the newline, so the difference is the line's length without it.
    longest = std::max(longest, end - start);
  }
  EXPECT_LE(longest, 80u) << "every line fits a terminal of 80 columns";
  // Each option's help begins in column 25, also after an option too long
  // to leave room for it there.
  for (const char* line : {"      --com1 DEVICE     serial device for COM1",
                           "      --send DEFINITION\n                        send e.g. '3 INBOD 1', no dialogue",
                           "      --port PORT       --send's port: 1 or 2",
                           "  -V, --version         show the version"})
    EXPECT_NE(usage.find(std::string("\n") + line), std::string::npos) << line << "\n" << usage;
  // The version text carries its own newline, while the hint comes without one.
  EXPECT_EQ(versionText(), "kz417-download 1.0\n");
  EXPECT_EQ(usageHint(), "Try 'kz417-download --help' for more information.");
}

// The fixed parts, two labels of 5 characters and a gap of 2, take 12 of the 29 columns and leave
// 17 for both names. Shorter names are padded on the right, so the notice keeps its width.
TEST(PortNotice, DeviceNamesInExactly29Columns) {
  struct Case {
    std::string com1, com2, notice;
  };
  // Names lose /dev/ or /dev/serial/by-id/, but pts/3 keeps its directory. When one name is short
  // the other gets the rest: ttyS1 takes 5 of the 17, leaving 12 for usb-FTDI_FT2. Two long names
  // get 8 and 9, the odd column going to COM2.
  const Case cases[] = {
      {"/dev/ttyS0", "/dev/ttyS1", "COM1 ttyS0  COM2 ttyS1       "},
      {"/dev/ttyS0", "/dev/ttyUSB0", "COM1 ttyS0  COM2 ttyUSB0     "},
      {"ttyACM0", "/dev/ttyACM1", "COM1 ttyACM0  COM2 ttyACM1   "},
      {"/dev/pts/3", "/dev/ttyS1", "COM1 pts/3  COM2 ttyS1       "},
      // Long by-id names share the room that is left.
      {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "/dev/ttyS1",
       "COM1 usb-FTDI_FT2  COM2 ttyS1"},
      {"/dev/serial/by-id/usb-Prolific_1", "/dev/serial/by-id/usb-Prolific_2", "COM1 usb-Prol  COM2 usb-Proli"},
  };
  for (const Case& c : cases) {
    // The options are set directly, without the parser, so a bare ttyACM0 reaches portNotice
    // without the /dev/ the parser would have added.
    CommandLine options;
    options.com1Device = c.com1;
    options.com2Device = c.com2;
    EXPECT_EQ(portNotice(options), c.notice) << c.com1 << " " << c.com2;
  }
}

// A device named on the command line is taken as it is, there or not; the
// other port keeps the platform's default as present now.
TEST(PortDevice, ANamedDeviceIsTakenAsItIs) {
  const ParsedCommandLine parsed = parseCommandLine({"--com2", "/dev/ttyUSB7"});
  EXPECT_EQ(portDevice(parsed.options, 2), "/dev/ttyUSB7");
  // The expected value is asked for at run time and not written out, since the default may differ
  // between machines. The device named for COM2 goes in as the second argument.
  EXPECT_EQ(portDevice(parsed.options, 1), defaultPortDevice(1, "/dev/ttyUSB7"));
  EXPECT_EQ(portAndDevice(parsed.options, 2), "COM2 (/dev/ttyUSB7)");
}

}  // namespace
}  // namespace kz417
