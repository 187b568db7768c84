// kz417-fields as the technician runs it: on a recording, on standard input,
// and on a pseudo-terminal standing in for the serial device on the bus, its
// table redrawn in place on a terminal.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/message_text.h"
#include "e2e/device_line.h"
#include "e2e/fields_recording.h"
#include "e2e/fields_session.h"
#include "e2e/terminal_session.h"
#include "support/sentence_checksum.h"

namespace kz417::testing {
namespace {

struct Finished {
  std::optional<int> status;
  std::string out;
  std::string err;
};

// The program with its standard output and error on pipes, so not a
// terminal, and standard input fed from a pipe.
Finished runFields(const std::vector<std::string>& arguments, const std::string& input = "") {
  int in[2];
  int out[2];
  int err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
  std::vector<std::string> words{KZ417_FIELDS_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  ChildSetup setup;
  setup.input = in[0];
  setup.output = out[1];
  setup.error = err[1];
  ChildProcess child(words, setup);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Small enough for the pipe's buffer: written whole before reading.
  if (write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) ADD_FAILURE() << "stdin";
  close(in[1]);
  Finished finished;
  const auto deadline = std::chrono::steady_clock::now() + defaultTimeout;
  std::vector<pollfd> open{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  while (!open.empty() && std::chrono::steady_clock::now() < deadline) {
    if (poll(open.data(), open.size(), 50) <= 0) continue;
    for (std::size_t i = 0; i < open.size();) {
      if (open[i].revents == 0) {
        ++i;
        continue;
      }
      char bytes[4096];
      const ssize_t count = read(open[i].fd, bytes, sizeof bytes);
      if (count <= 0) {
        close(open[i].fd);
        open.erase(open.begin() + static_cast<long>(i));
        continue;
      }
      (open[i].fd == out[0] ? finished.out : finished.err).append(bytes, static_cast<std::size_t>(count));
      open[i].revents = 0;
      ++i;
    }
  }
  for (const pollfd& left : open) close(left.fd);
  // Both streams closed: it has ended, or is about to.
  if (open.empty()) {
    if (const auto status = child.waitForExit(defaultTimeout)) finished.status = *status;
  }
  return finished;
}

TEST(FieldsRecording, ATableOfEveryFieldWithItsDefinitionPrintedOnceAtTheEnd) {
  TempDirectory directory;
  const std::string path = directory.path() + "/boat.nmea";
  std::ofstream(path, std::ios::binary) << recording();
  const Finished finished = runFields({path});
  ASSERT_EQ(finished.status, 0) << finished.err;
  EXPECT_EQ(finished.out.rfind("# " + path + ": 7 sentences; 17 bytes skipped as noise\n", 0), 0u) << finished.out;
  expectLines(finished.out, recordingLines);
  EXPECT_EQ(finished.out.find("99.9"), std::string::npos) << "a value with a wrong checksum stands in for none";
  EXPECT_EQ(finished.out.find('\x1b'), std::string::npos) << "no redrawing when not on a terminal";
}

TEST(FieldsRecording, StandardInputTheSame) {
  const Finished finished = runFields({"-"}, recording());
  ASSERT_EQ(finished.status, 0) << finished.err;
  EXPECT_EQ(finished.out.rfind("# standard input: 7 sentences; ", 0), 0u) << finished.out;
  expectLines(finished.out, recordingLines);
}

// The table keeps a bounded number of addresses; a busy bus (or one read
// at the wrong speed) brings more. What is named or planned is kept all the
// same.
TEST(FieldsRecording, WhatIsNamedOrPlannedIsKeptOnABusOfManyAddresses) {
  TempDirectory directory;
  const std::string path = directory.path() + "/busy.nmea";
  std::string bytes;
  for (int i = 0; i < 1100; ++i) bytes += withChecksum("Q" + std::to_string(10000 + i) + ",1") + "\r\n";
  bytes += withChecksum("SDDBT,40.7,f,12.4,M,6.7,F") + "\r\n";
  std::ofstream(path, std::ios::binary) << bytes;
  const Finished named = runFields({path, "DBT"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_NE(named.out.find("\nSDDBT 3       # 12.4        depth, metres\n"), std::string::npos) << named.out;
  const std::string plan = directory.path() + "/boat.txt";
  std::ofstream(plan, std::ios::binary) << "3 SDDBT 3\n";
  const Finished checked = runFields({"--plan", plan, path});
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  EXPECT_NE(checked.out.find("\n3 SDDBT 3       # 12.4        depth, metres\n"), std::string::npos) << checked.out;
}

// The program with its standard output on a full disk (/dev/full) and its
// standard error on a pipe.
Finished runToAFullDisk(const std::vector<std::string>& words) {
  int err[2];
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0 || pipe2(err, O_CLOEXEC) != 0) return {};
  ChildSetup setup;
  setup.output = full;
  setup.error = err[1];
  ChildProcess child(words, setup);
  close(full);
  close(err[1]);
  Finished finished;
  const auto deadline = std::chrono::steady_clock::now() + defaultTimeout;
  pollfd error{err[0], POLLIN, 0};
  while (std::chrono::steady_clock::now() < deadline) {
    if (poll(&error, 1, 50) <= 0) continue;
    char bytes[4096];
    const ssize_t count = read(err[0], bytes, sizeof bytes);
    if (count <= 0) break;
    finished.err.append(bytes, static_cast<std::size_t>(count));
  }
  close(err[0]);
  if (const auto status = child.waitForExit(defaultTimeout)) finished.status = *status;
  return finished;
}

// What cannot be written is told, never an end as if all went well.
TEST(CompanionOutput, AFullDiskIsToldOnStandardErrorWithStatus2) {
  TempDirectory directory;
  const std::string path = directory.path() + "/bus.nmea";
  std::ofstream(path, std::ios::binary) << recording();
  const std::string plan = directory.path() + "/boat.txt";
  std::ofstream(plan, std::ios::binary) << "3 SDDBT 3\n";
  const std::vector<std::string> runs[] = {
      {KZ417_FIELDS_BINARY, "--once", path},
      {KZ417_FIELDS_BINARY, "--plan", plan, path},
      {KZ417_FIELDS_BINARY, "--help"},
      {KZ417_MONITOR_BINARY, path},
      {KZ417_MONITOR_BINARY, "--quiet", path},
  };
  for (const auto& words : runs) {
    std::string shown;
    for (const std::string& word : words) shown += " " + word;
    SCOPED_TRACE(shown);
    const Finished finished = runToAFullDisk(words);
    EXPECT_EQ(finished.status, 2);
    EXPECT_NE(finished.err.find(": cannot write to standard output: No space left on device\n"), std::string::npos)
        << finished.err;
  }
}

struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  const char* said;  // on standard error, or for status 0 on standard output
};

void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }

const CommandLineCase commandLineCases[] = {
    {"NoSource", {}, 2, "kz417-fields: no SOURCE given\nTry 'kz417-fields --help' for more information.\n"},
    {"AWordThatNamesNoSentence", {"a", "DBT", "b-c"}, 2, "'b-c' names no address (SDDBT) or sentence type (DBT)"},
    {"ASentenceWordWithAPlan", {"--plan", "p", "a", "DBT"}, 2, "one SOURCE only with --plan, not 'DBT'"},
    {"PlanMissing", {"a", "--plan"}, 2, "option '--plan' needs an argument"},
    {"UnknownOption", {"--fast", "a"}, 2, "unknown option '--fast'"},
    {"BaudNotKnown", {"--baud", "1234", "a"}, 2, "--baud takes 4800, 9600, 19200, 38400, 57600 or 115200"},
    {"BaudMissing", {"a", "--baud"}, 2, "option '--baud' needs an argument"},
    {"ShortOptionMissing", {"a", "-s"}, 2, "option '-s' needs an argument"},
    {"UnknownShortOption", {"-x", "a"}, 2, "unknown option '-x'"},
    {"SecondsNotANumber", {"--seconds", "soon", "a"}, 2, "--seconds needs a number"},
    {"SecondsZero", {"-s", "0", "a"}, 2, "--seconds needs a number"},
    {"NoSuchFile", {"/nonexistent/boat.nmea"}, 1,
     "kz417-fields: Cannot open /nonexistent/boat.nmea: No such file or directory\n"},
    {"ADirectory", {"/"}, 1, "kz417-fields: Cannot read /: Is a directory\n"},
    // A name alone as kz417-download --com1 takes it, with its advice.
    {"ABareNameIsTheDeviceUnderDev", {"--once", "null"}, 0, "# /dev/null: 0 sentences\n"},
    {"ABareNameOfNoDevice", {"ttyKZ417"}, 1,
     "kz417-fields: There is no file ttyKZ417 in this folder, and /dev/ttyKZ417 is not there. Plug the adapter in, "
     "or name another serial device; kz417-download --list-ports shows the serial devices present.\n"},
    {"AWindowsPortName", {"COM3"}, 2, "kz417-fields: SOURCE 'COM3': a Windows port name; on Linux a serial device is"},
    {"ADevicePathNotThere", {"/dev/ttyKZ417"}, 1,
     "kz417-fields: /dev/ttyKZ417 is not there (No such file or directory). Plug the adapter in, or name another "
     "serial device; kz417-download --list-ports shows the serial devices present.\n"},
    {"Help", {"-h"}, 0, "Usage: kz417-fields [OPTION]... SOURCE [SENTENCE]...\n"},
    {"Version", {"--version"}, 0, "kz417-fields 1.0\n"},
};

class FieldsCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(FieldsCommandLine, EndsWithItsStatusAndSaysWhy) {
  const CommandLineCase& c = GetParam();
  const Finished finished = runFields(c.arguments);
  EXPECT_EQ(finished.status, c.status);
  const std::string said = c.status == 0 ? finished.out : readAcross(finished.err);
  EXPECT_NE(said.find(c.status == 0 ? c.said : readAcross(c.said)), std::string::npos) << said;
  EXPECT_LE(widestLine(finished.err), 79U) << finished.err;
}

INSTANTIATE_TEST_SUITE_P(Options, FieldsCommandLine, ::testing::ValuesIn(commandLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The device as the program leaves it while it listens: the speed asked
// for, raw, the receiver on.
bool setUpAt(const DeviceLine& line, speed_t speed) {
  termios settings{};
  return tcgetattr(line.slave(), &settings) == 0 && cfgetispeed(&settings) == speed &&
         (settings.c_lflag & (ICANON | ECHO)) == 0 && (settings.c_cflag & CSIZE) == CS8;
}

// Sends the sentences once, when the program listens: it draws its first
// table only after its set-up of the device, which flushed what had come
// before. For a test that counts what was seen; sendUntil's repeats would
// make the count depend on how soon the test looked.
void sendOnceListening(TerminalSession& session, DeviceLine& line, const std::string& sentences) {
  ASSERT_TRUE(session.waitFor([&] { return session.rowText(1).rfind("# " + line.path() + ": ", 0) == 0; }))
      << session.screenDump();
  line.send(sentences + "\r\n");
}

TEST(FieldsOnADevice, TheTableIsRedrawnInPlaceAndCtrlCLeavesTerminalAndDeviceAsFound) {
  DeviceLine line;
  termios deviceBefore{};
  tcgetattr(line.slave(), &deviceBefore);
  SessionOptions options;
  options.program = KZ417_FIELDS_BINARY;
  options.arguments = {line.path()};
  TerminalSession session(options);
  ASSERT_TRUE(session.waitFor([&] { return setUpAt(line, B4800); })) << session.screenDump();

  const std::string depth = "SDDBT 3       # 12.4        depth, metres";
  sendOnceListening(session, line, withChecksum("SDDBT,40.7,f,12.4,M,6.7,F"));
  ASSERT_TRUE(session.waitFor([&] { return rowHolding(session, depth) > 0; })) << session.screenDump();
  const int depthRow = rowHolding(session, depth);
  EXPECT_TRUE(session.waitForText(1, "# " + line.path() + ": ")) << session.screenDump();
  const int heading = rowHolding(session, "# SDDBT: 1 seen, 0 checksums wrong, last seen ");
  ASSERT_NE(heading, 0) << session.screenDump();
  // The heading goes on in a second line rather than past the window's
  // last column, where it was cut.
  EXPECT_NE(session.rowText(heading).find(" s ago; depth below the"), std::string::npos) << session.screenDump();
  EXPECT_EQ(session.rowText(heading + 1), "#   transducer") << session.screenDump();
  for (int row = 1; row <= 25; ++row) EXPECT_LE(session.rowText(row).size(), 79u) << session.rowText(row);

  // A new value and a new address: the same block, drawn over itself.
  ASSERT_TRUE(sendUntil(session, line, withChecksum("SDDBT,43.3,f,13.2,M,7.2,F") + "\r\n" + withChecksum("YXMTW,17.9,C"),
                        [&] {
                          return rowHolding(session, "SDDBT 3       # 13.2        depth, metres") > 0 &&
                                 rowHolding(session, "YXMTW 1       # 17.9") > 0;
                        }))
      << session.screenDump();
  EXPECT_EQ(rowHolding(session, "SDDBT 3       # 13.2"), depthRow) << session.screenDump();
  EXPECT_EQ(rowsHolding(session, "SDDBT 3 "), 1) << session.screenDump();
  EXPECT_EQ(rowsHolding(session, "12.4"), 0) << session.screenDump();
  EXPECT_EQ(rowsHolding(session, "# SDDBT: "), 1) << session.screenDump();

  session.ctrl('c');
  EXPECT_EQ(session.waitForExit(), 130) << session.screenDump();
  // Keys were read without echo and without Enter: the terminal as found.
  EXPECT_TRUE(sameTermios(session.initialTermios(), session.currentTermios()))
      << describeTermios(session.currentTermios());
  termios deviceAfter{};
  tcgetattr(line.slave(), &deviceAfter);
  EXPECT_TRUE(sameTermios(deviceBefore, deviceAfter)) << describeTermios(deviceAfter);
  EXPECT_TRUE(freeForOthers(line.path()));
  EXPECT_EQ(line.settle(10ms), "") << "the bus is only read";
}

// SDDBT and WIMWV never showed on an 80 x 25 terminal below GPGGA and
// GPRMC, and Ctrl-C left the view cut off: the keys scroll it, and at the
// end the whole table is printed.
TEST(FieldsOnADevice, ATableTallerThanTheWindowScrollsAndIsPrintedWholeAtTheEnd) {
  DeviceLine line;
  SessionOptions options;
  options.program = KZ417_FIELDS_BINARY;
  options.arguments = {line.path()};
  options.rows = 10;
  TerminalSession session(options);
  ASSERT_TRUE(session.waitFor([&] { return setUpAt(line, B4800); })) << session.screenDump();
  // Summary, then for each address a blank, its heading and its fields:
  // 1 + 4 + 4 + 4 = 13 lines, of which 8 fit above the line that says which.
  const std::string sentences = withChecksum("HCHDM,238.5,M") + "\r\n" + withChecksum("GPHDT,274.0,T") + "\r\n" +
                                withChecksum("YXMTW,17.9,C");
  const std::string shown = "# lines 1-8 of 13: Up, Down, PgUp, PgDn, Home, End scroll; all at the end";
  ASSERT_TRUE(sendUntil(session, line, sentences, [&] { return session.rowText(9) == shown; }))
      << session.screenDump();
  EXPECT_TRUE(session.waitForText(1, "# " + line.path() + ": ")) << session.screenDump();
  EXPECT_EQ(session.rowText(3).rfind("# GPHDT: ", 0), 0u) << session.screenDump();
  EXPECT_EQ(session.rowText(10), "") << session.screenDump();

  session.press(VTERM_KEY_END);
  EXPECT_TRUE(session.waitFor([&] {
    return session.rowText(2).rfind("# HCHDM: ", 0) == 0 && session.rowText(8) == "YXMTW 2       # C           C: degrees Celsius" &&
           session.rowText(9).rfind("# lines 6-13 of 13: ", 0) == 0;
  })) << session.screenDump();
  session.press(VTERM_KEY_UP);
  EXPECT_TRUE(session.waitFor([&] { return session.rowText(9).rfind("# lines 5-12 of 13: ", 0) == 0; }))
      << session.screenDump();
  session.press(VTERM_KEY_PAGEUP);
  EXPECT_TRUE(session.waitFor([&] { return session.rowText(9).rfind("# lines 1-8 of 13: ", 0) == 0; }))
      << session.screenDump();
  EXPECT_EQ(session.rowText(10), "") << "the keys are not echoed";

  session.ctrl('c');
  EXPECT_EQ(session.waitForExit(), 130) << session.screenDump();
  // The last rows of the terminal hold the end of the table, printed whole
  // where the view stood.
  EXPECT_EQ(session.rowText(8), "YXMTW 1       # 17.9        water temperature") << session.screenDump();
  EXPECT_EQ(session.rowText(9), "YXMTW 2       # C           C: degrees Celsius") << session.screenDump();
  EXPECT_EQ(rowsHolding(session, "# lines "), 0) << session.screenDump();
  const std::string& output = session.output();
  const std::string printed = output.substr(output.rfind("\x1b[J") + 3);
  for (const char* whole : {"HCHDM 1       # 238.5       heading, degrees magnetic\r\n", "# GPHDT: 1 seen, 0 checksums wrong",
                            "GPHDT 1       # 274.0       heading, degrees true\r\n", "# YXMTW: 1 seen"})
    EXPECT_NE(printed.find(whole), std::string::npos) << whole << "\n" << printed;
  EXPECT_EQ(printed.rfind("# " + line.path() + ": ", 0), 0u) << printed;
  EXPECT_TRUE(sameTermios(session.initialTermios(), session.currentTermios()))
      << describeTermios(session.currentTermios());
}

// Stopped with Ctrl-Z and brought back with fg, the program finds the
// terminal as the shell left it, waiting for Enter: the keys scroll all the
// same.
TEST(FieldsOnADevice, TheKeysStillScrollOnceTheShellHadTheTerminal) {
  DeviceLine line;
  SessionOptions options;
  options.program = KZ417_FIELDS_BINARY;
  options.arguments = {line.path()};
  options.rows = 6;
  TerminalSession session(options);
  ASSERT_TRUE(session.waitFor([&] { return setUpAt(line, B4800); })) << session.screenDump();
  ASSERT_TRUE(sendUntil(session, line, withChecksum("HCHDM,238.5,M") + "\r\n" + withChecksum("GPHDT,274.0,T"),
                        [&] { return session.rowText(5).rfind("# lines 1-4 of 9: ", 0) == 0; }))
      << session.screenDump();
  session.setTermios(session.initialTermios());
  session.press(VTERM_KEY_END);
  EXPECT_TRUE(session.waitFor([&] { return session.rowText(5).rfind("# lines 6-9 of 9: ", 0) == 0; }))
      << session.screenDump();
  session.sendSignal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), 128 + SIGTERM) << session.screenDump();
  EXPECT_TRUE(sameTermios(session.initialTermios(), session.currentTermios()));
}

// kz417-fields DEVICE DBT MWV: only those, whatever else the bus carries.
TEST(FieldsOnADevice, OnlyTheSentencesNamed) {
  DeviceLine line;
  SessionOptions options;
  options.program = KZ417_FIELDS_BINARY;
  // As typed: in lower case, or with the "$" a sentence begins with.
  options.arguments = {line.path(), "dbt", "$MWV"};
  TerminalSession session(options);
  ASSERT_TRUE(session.waitFor([&] { return setUpAt(line, B4800); })) << session.screenDump();
  const std::string sentences = withChecksum("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") + "\r\n" +
                                withChecksum("SDDBT,40.7,f,12.4,M,6.7,F") + "\r\n" + withChecksum("WIMWV,045,R,10.2,N,A");
  sendOnceListening(session, line, sentences);
  ASSERT_TRUE(session.waitFor([&] {
    return rowHolding(session, "SDDBT 3       # 12.4") > 0 && rowHolding(session, "WIMWV 3       # 10.2") > 0;
  })) << session.screenDump();
  EXPECT_TRUE(session.waitForText(1, ": 3 sentences; only DBT MWV shown")) << session.screenDump();
  EXPECT_EQ(rowsHolding(session, "GPGGA"), 0) << session.screenDump();
  session.sendSignal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), 128 + SIGTERM) << session.screenDump();
}

// Set raw and read, the terminal would lose the operator's typing to the
// table: by its own name, and by the name of the device behind a stream.
TEST(FieldsOnADevice, TheTerminalItRunsInIsNotTakenForTheBus) {
  for (const char* own : {"/dev/tty", "/proc/self/fd/0"}) {
    SCOPED_TRACE(own);
    SessionOptions options;
    options.program = KZ417_FIELDS_BINARY;
    options.arguments = {own};
    options.stderrToPipe = true;
    TerminalSession session(options);
    EXPECT_EQ(session.waitForExit(), 1) << session.screenDump();
    // Within 80 columns: the message goes on in a second line.
    const std::string said = session.stderrText();
    for (std::size_t end = 0, start = 0; (end = said.find('\n', start)) != std::string::npos; start = end + 1)
      EXPECT_LE(end - start, 79u) << said;
    EXPECT_NE(readAcross(said).find(std::string(own) + " is the terminal this program runs in, not a serial device on the bus"),
              std::string::npos)
        << said;
    EXPECT_TRUE(sameTermios(session.initialTermios(), session.currentTermios()));
  }
}

TEST(FieldsOnADevice, AtTheBaudAskedForForSecondsThenPlainLinesOnce) {
  DeviceLine line;
  SessionOptions options;
  options.program = KZ417_FIELDS_BINARY;
  options.arguments = {"--baud", "38400", "--seconds", "3", "--once", line.path()};
  TerminalSession session(options);
  ASSERT_TRUE(session.waitFor([&] { return setUpAt(line, B38400); })) << session.screenDump();
  ASSERT_TRUE(sendUntil(session, line, withChecksum("IIXDR,P,1.0132,B,BARO"), [&] { return !session.running(); }))
      << session.screenDump();
  EXPECT_EQ(session.waitForExit(), 0);
  const std::string& output = session.output();
  EXPECT_NE(output.find("IIXDR P 2     # 1.0132      pressure, bars (B), transducer BARO\r\n"), std::string::npos)
      << output;
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << "--once draws nothing in place";
}

// Who may open the device, in the words kz417-download and kz417-monitor use.
TEST(FieldsOnADevice, ADeviceOfAGroupTheUserIsNotInIsRefusedInTheToolsOwnWords) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give the device to a group the user is not in";
  const UnprivilegedRun unprivileged(KZ417_FIELDS_BINARY);
  if (unprivileged.unavailable()) GTEST_SKIP() << *unprivileged.unavailable();
  const struct group* dialout = getgrnam("dialout");
  if (dialout == nullptr) GTEST_SKIP() << "no group dialout";
  DeviceLine line;
  ASSERT_EQ(chown(line.path().c_str(), 0, dialout->gr_gid), 0);
  ASSERT_EQ(chmod(line.path().c_str(), 0660), 0);
  SessionOptions options = unprivileged.options({"--once", line.path()});
  options.stderrToPipe = true;
  TerminalSession session(options);
  EXPECT_EQ(session.waitForExit(), 1);
  // In kz417-download's words, broken within 80 columns.
  EXPECT_EQ(readAcross(session.stderrText()), "kz417-fields: Cannot open " + line.path() +
                                      " (Permission denied). The user needs to be in the dialout group: sudo usermod "
                                      "-aG dialout \"$USER\", then log out and in again.");
}

TEST(FieldsOnADevice, ADeviceThatGoesAwayEndsWithStatus1AndSaysWhy) {
  DeviceLine line;
  SessionOptions options;
  options.program = KZ417_FIELDS_BINARY;
  options.arguments = {line.path()};
  options.stderrToPipe = true;
  TerminalSession session(options);
  ASSERT_TRUE(session.waitFor([&] { return setUpAt(line, B4800); })) << session.screenDump();
  ASSERT_TRUE(sendUntil(session, line, withChecksum("HCHDM,238.5,M"), [&] { return rowHolding(session, "HCHDM 1") > 0; }))
      << session.screenDump();
  line.unplug();
  EXPECT_EQ(session.waitForExit(), 1) << session.screenDump();
  EXPECT_NE(session.stderrText().find("kz417-fields: Cannot read " + line.path() + ": "), std::string::npos)
      << session.stderrText();
  EXPECT_NE(rowHolding(session, "HCHDM 1       # 238.5"), 0) << "what was seen stays on the screen";
}

// The pre-flight: kz417-fields --plan boat.txt --seconds 10 DEVICE &&
// kz417-download --plan boat.txt goes on only when every planned location
// will show a value; a plan the download would refuse is refused here the
// same, before anything is listened to.
struct PlanStatusCase {
  const char* name;
  std::optional<std::string> plan;  // nothing: no such file
  int status;
  const char* said;  // on standard output for 0 and 1, else standard error; PLAN stands for the plan's path
};

void PrintTo(const PlanStatusCase& c, std::ostream* out) { *out << c.name; }

const PlanStatusCase planStatusCases[] = {
    {"EveryLocationHasAValue", "3 SDDBT 3\n5 IIXDR C 2\n8 PHLV 6\n", 0,
     "3 SDDBT 3       # 12.5        depth, metres\n5 IIXDR C 2     # 19.5        temperature, degrees Celsius (C),"},
    {"OneHasNone", "3 SDDBT 3\n6 WIMWV 9\n", 1, "6 WIMWV 9       # not on this bus: no WIMWV sentence in\n"},
    {"AWrongChecksumThenARightOne", "2 IIMTW 1\n", 0, "2 IIMTW 1       # 17.9        water temperature\n"},
    {"ARefusedLine", "3 SDDBT 3\n11 SDDBT 1\n", 2, "kz417-fields: PLAN:2: memory location 11 is not 1 to 10\n"},
    {"TwoDefinitionsOfOneLocation", "3 SDDBT 3\n3 SDDBT 1\n", 2,
     "kz417-fields: PLAN:2: memory location 3 is defined already at PLAN:1"},
    {"NothingToCheck", "# no definitions yet\n", 2, "kz417-fields: PLAN holds no definition to check\n"},
    // Notepad's "Unicode": refused by kz417-download's reader, in its words.
    {"SavedAsUtf16", std::string("\xFF\xFE" "3\0 \0S\0D\0D\0B\0T\0 \0" "3\0", 18), 2,
     "kz417-fields: PLAN: the file is in UTF-16"},
    {"NoSuchPlan", std::nullopt, 2, "kz417-fields: cannot read PLAN: No such file or directory\n"},
};

class FieldsPlan : public ::testing::TestWithParam<PlanStatusCase> {};

TEST_P(FieldsPlan, EndsWithTheStatusOfTheCheck) {
  const PlanStatusCase& c = GetParam();
  TempDirectory directory;
  const std::string bus = directory.path() + "/boat.nmea";
  std::ofstream(bus, std::ios::binary) << recording();
  const std::string plan = directory.path() + "/boat.txt";
  if (c.plan) std::ofstream(plan, std::ios::binary) << *c.plan;
  const Finished finished = runFields({"--plan", plan, bus});
  EXPECT_EQ(finished.status, c.status) << finished.out << finished.err;
  std::string said = c.said;
  for (std::size_t at = said.find("PLAN"); at != std::string::npos; at = said.find("PLAN", at + plan.size()))
    said.replace(at, 4, plan);
  const std::string where = c.status < 2 ? finished.out : readAcross(finished.err);
  EXPECT_NE(where.find(c.status < 2 ? said : readAcross(said)), std::string::npos) << said << "\n" << where;
  if (c.status == 2) {
    EXPECT_EQ(finished.out, "") << "nothing is listened to";
  }
}

INSTANTIATE_TEST_SUITE_P(Statuses, FieldsPlan, ::testing::ValuesIn(planStatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A record checked as a plan: what kz417-download's reader leaves out as cut
// short is said on standard error, as kz417-download --plan says it.
TEST(FieldsPlanE2E, ARecordsLinesCutShortAreNamedOnStandardError) {
  TempDirectory directory;
  const std::string bus = directory.path() + "/boat.nmea";
  std::ofstream(bus, std::ios::binary) << recording();
  const std::string record = directory.path() + "/boat1.txt";
  std::ofstream(record, std::ios::binary) << "3 SDDBT 3\n# 2026-12-23T09:00:00+01:00  COM1 (/dev/ttyUSB0)  good\n"
                                             "# 5 IIX   (a line cut short, kept as a comment)\n"
                                             "6 WIMWV 2\n# 2026-12-23T09:0";
  const Finished finished = runFields({"--plan", record, bus});
  EXPECT_EQ(finished.status, 0) << finished.out << finished.err;
  EXPECT_NE(finished.out.find("3 SDDBT 3       # 12.5"), std::string::npos) << finished.out;
  EXPECT_EQ(finished.out.find("WIMWV"), std::string::npos) << "the entry cut short is not checked\n" << finished.out;
  EXPECT_EQ(readAcross(finished.err), "kz417-fields: " + record + ":3: left out, a line cut short: 5 IIX "
                                     "kz417-fields: " + record + ":4: left out, an entry cut short in its comment: 6 WIMWV 2");
}

// Live on a terminal: the check redrawn in place as the bus talks, Ctrl-C
// ends it with its own status and prints it whole.
TEST(FieldsPlanOnADevice, TheCheckIsRedrawnAsTheBusTalksAndCtrlCEndsItWithItsStatus) {
  DeviceLine line;
  TempDirectory directory;
  const std::string plan = directory.path() + "/boat.txt";
  std::ofstream(plan, std::ios::binary) << "3 SDDBT 3\r\n6 WIMWV 3\r\n8 PHLV 6\r\n";
  SessionOptions options;
  options.program = KZ417_FIELDS_BINARY;
  options.arguments = {"--plan", plan, line.path()};
  TerminalSession session(options);
  ASSERT_TRUE(session.waitFor([&] { return setUpAt(line, B4800); })) << session.screenDump();
  EXPECT_TRUE(session.waitFor([&] {
    return session.rowText(2) == "# 2 of the 2 locations judged have no value: the display shows nothing there" &&
           session.rowText(3).rfind("3 SDDBT 3       # not on this bus: no SDDBT sentence seen in ", 0) == 0;
  })) << session.screenDump();
  // The depth first: one location still blank.
  ASSERT_TRUE(sendUntil(session, line, withChecksum("SDDBT,40.7,f,12.4,M,6.7,F"),
                        [&] { return session.rowText(3) == "3 SDDBT 3       # 12.4        depth, metres"; }))
      << session.screenDump();
  EXPECT_TRUE(session.waitForRow(2, "# 1 of the 2 locations judged has no value: the display shows nothing there"))
      << session.screenDump();
  ASSERT_TRUE(sendUntil(session, line, withChecksum("WIMWV,045,R,10.2,N,A"),
                        [&] { return session.rowText(4) == "6 WIMWV 3       # 10.2        wind speed"; }))
      << session.screenDump();
  EXPECT_TRUE(session.waitForRow(2, "# every one of the 2 locations judged has a value")) << session.screenDump();
  EXPECT_EQ(session.rowText(5), "8 PHLV 6        # the display's own sentence: not judged here") << session.screenDump();
  session.ctrl('c');
  EXPECT_EQ(session.waitForExit(), 0) << session.screenDump();
  EXPECT_EQ(session.rowText(1).rfind("# " + plan + " on " + line.path() + ": ", 0), 0u) << session.screenDump();
  EXPECT_TRUE(sameTermios(session.initialTermios(), session.currentTermios()))
      << describeTermios(session.currentTermios());
}

// The pre-flight of a script: for N seconds on the device, then the check
// printed once, as plain lines, and its status.
TEST(FieldsPlanOnADevice, ATimedCheckIsPrintedOnceAtTheEnd) {
  DeviceLine line;
  TempDirectory directory;
  const std::string plan = directory.path() + "/boat.txt";
  std::ofstream(plan, std::ios::binary) << "3 SDDBT 3\n";
  SessionOptions options;
  options.program = KZ417_FIELDS_BINARY;
  options.arguments = {"--plan", plan, "--seconds", "2", line.path()};
  TerminalSession session(options);
  ASSERT_TRUE(session.waitFor([&] { return setUpAt(line, B4800); })) << session.screenDump();
  ASSERT_TRUE(sendUntil(session, line, withChecksum("SDDBT,40.7,f,12.4,M,6.7,F"), [&] { return !session.running(); }))
      << session.screenDump();
  EXPECT_EQ(session.waitForExit(), 0);
  const std::string& output = session.output();
  EXPECT_NE(output.find("\r\n3 SDDBT 3       # 12.4        depth, metres\r\n"), std::string::npos) << output;
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << "nothing drawn in place";
}

}  // namespace
}  // namespace kz417::testing
