/*
 * Checks how argument lists become an outcome, a message and two device names, and how two device
 * names become a notice of fixed width. Each table row is one independent case, traced by its
 * command line or its device names when it fails. The usage text is checked only for its opening
 * and for naming the three options.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_line.h"

namespace kz417 {
namespace {

using Outcome = ParsedCommandLine::Outcome;

TEST(CommandLine, DevicesAndHelp) {
  struct Case {
    std::vector<std::string> arguments;
    Outcome outcome;
    // The defaults are what a parse must give when an option is absent, so a row lists only what
    // differs. Rows are filled by position: one that changes only COM2 still has to spell out
    // COM1.
    std::string com1 = "/dev/ttyS0";
    std::string com2 = "/dev/ttyS1";
    std::string message = "";
  };
  // A long option may be shortened while it fits just one name: "--he" is help, but "--com" fits
  // both devices and is refused with the same message as an unknown option.
  const Case cases[] = {
      {{}, Outcome::Run},
      {{"--com1", "/dev/ttyUSB0"}, Outcome::Run, "/dev/ttyUSB0"},
      {{"--com2=/dev/ttyACM0"}, Outcome::Run, "/dev/ttyS0", "/dev/ttyACM0"},
      {{"--com2", "/dev/a", "--com1", "/dev/b"}, Outcome::Run, "/dev/b", "/dev/a"},
      {{"--com1", "/dev/a", "--com1", "/dev/b"}, Outcome::Run, "/dev/b"},  // the last one counts
      {{"--com1", "--com2"}, Outcome::Run, "--com2"},  // an argument is taken as it stands
      {{"--help"}, Outcome::Help},
      {{"--he"}, Outcome::Help},
      {{"--com1", "/dev/x", "--help"}, Outcome::Help, "/dev/x"},
      {{"--com2"}, Outcome::Error, "", "", "kz417-download: option '--com2' needs an argument"},
      {{"--com1="}, Outcome::Error, "", "", "kz417-download: option '--com1' needs an argument"},
      {{"--com"}, Outcome::Error, "", "", "kz417-download: unknown or ambiguous option '--com'"},
      {{"--baud", "4800"}, Outcome::Error, "", "", "kz417-download: unknown or ambiguous option '--baud'"},
      {{"-h"}, Outcome::Error, "", "", "kz417-download: unknown option '-h'"},
      {{"/dev/ttyS0"}, Outcome::Error, "", "", "kz417-download: unexpected argument '/dev/ttyS0'"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& argument : c.arguments) shown += " " + argument;
    SCOPED_TRACE("kz417-download" + shown);
    const ParsedCommandLine parsed = parseCommandLine(c.arguments);
    EXPECT_EQ(parsed.outcome, c.outcome);
    EXPECT_EQ(parsed.message, c.message);
    // Device names are not compared after an error, so the empty strings in those rows expect
    // nothing. After help they are still compared.
    if (c.outcome != Outcome::Error) {
      EXPECT_EQ(parsed.options.com1Device, c.com1);
      EXPECT_EQ(parsed.options.com2Device, c.com2);
    }
  }
}

TEST(CommandLine, UsageAndHint) {
  const std::string usage = usageText();
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(usage.rfind("Usage: kz417-download [OPTION]...\n", 0), 0u) << usage;
  for (const char* line : {"--com1 DEVICE", "--com2 DEVICE", "--help"})
    EXPECT_NE(usage.find(line), std::string::npos) << line;
  EXPECT_EQ(usageHint(), "Try 'kz417-download --help' for more information.");
}

// Labels and gaps take 12 columns, which leaves 17 for both names. Short names are padded at the
// end: ttyS0 and ttyS1 use 10, so 7 spaces follow. A long name beside ttyS1 is cut to 12; two long
// ones get 8 and 9.
TEST(PortNotice, DeviceNamesInExactly29Columns) {
  struct Case {
    std::string com1, com2, notice;
  };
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
    CommandLine options;
    options.com1Device = c.com1;
    options.com2Device = c.com2;
    EXPECT_EQ(portNotice(options), c.notice) << c.com1 << " " << c.com2;
  }
}

}  // namespace
}  // namespace kz417
