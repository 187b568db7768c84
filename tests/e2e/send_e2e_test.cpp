// The real tool run from a script: --send to a pseudo-terminal standing in
// for the serial device, from a process with no terminal at all; --dry-run;
// a record that cannot be kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/device_line.h"
#include "e2e/received_pauses.h"
#include "e2e/run_steps.h"
#include "e2e/stamping_line.h"
#include "e2e/terminal_session.h"
#include "support/message_text.h"
#include "support/record_stamp.h"

namespace kz417::testing {
namespace {

using SteadyClock = std::chrono::steady_clock;

std::string contentsOf(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What standard error leads to: a file, or a pipe whose reader has gone
// (`2>&1 | head -n 1` once head has its line).
enum class ErrorStream { File, ClosedPipe };

// The tool started with no controlling terminal (a session of its own),
// standard input from /dev/null and its two output streams to files.
class ScriptedRun {
 public:
  ScriptedRun(const TempDirectory& directory, const std::vector<std::string>& arguments, std::string stdoutPath = "",
              ErrorStream errorStream = ErrorStream::File)
      : stdoutPath_(stdoutPath.empty() ? directory.path() + "/stdout" : std::move(stdoutPath)),
        stderrPath_(directory.path() + "/stderr") {
    std::vector<std::string> words{KZ417_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    int errorPipe[2] = {-1, -1};
    if (errorStream == ErrorStream::ClosedPipe && pipe2(errorPipe, O_CLOEXEC) != 0) ADD_FAILURE() << "no pipe";
    ChildSetup setup;
    setup.input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    setup.output = open(stdoutPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0600);
    setup.error = errorPipe[1] >= 0 ? errorPipe[1] : open(stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    setup.ownSession = true;
    process_ = ChildProcess(words, setup);
    for (int descriptor : {setup.input, setup.output, setup.error})
      if (descriptor >= 0) close(descriptor);
    // The reader goes at once: every write to standard error finds none.
    if (errorPipe[0] >= 0) close(errorPipe[0]);
  }

  // The exit status (exitStatusOf), or nothing when it did not end within
  // the timeout.
  std::optional<int> waitForExit(Timeout timeout = defaultTimeout) { return process_.waitForExit(timeout); }
  void signal(int signal) { process_.signal(signal); }
  std::string standardOutput() const { return contentsOf(stdoutPath_); }
  std::string standardError() const { return contentsOf(stderrPath_); }

 private:
  std::string stdoutPath_;
  std::string stderrPath_;
  ChildProcess process_;
};

TEST(SendE2E, TwoDefinitionsGoToThePseudoTerminalWithTheirPausesFromAProcessWithNoTerminal) {
  TempDirectory directory;
  StampingLine line;
  const std::string record = directory.path() + "/boat1.txt";
  const double started = steadyClockSeconds();
  ScriptedRun run(directory,
                  {"--com1", line.path(), "--send", "3 inbod 1", "--send", "6 PHLV 6", "--record", record});
  EXPECT_EQ(run.waitForExit(), 0) << run.standardError();
  ASSERT_TRUE(line.waitForBytes(200));
  const std::vector<ArrivedByte> arrived = line.arrived();

  std::vector<std::uint8_t> expected = downloadOf(3, {73, 78, 66, 79, 68, 1, 49});
  const std::vector<std::uint8_t> second = downloadOf(6, {'P', 'H', 'L', 'V', 1, 4, 113});
  expected.insert(expected.end(), second.begin(), second.end());
  std::vector<std::uint8_t> values;
  for (const auto& byte : arrived) values.push_back(byte.value);
  EXPECT_EQ(values, expected);
  // STARTED is a moment before the tool began: a late read of the first "$",
  // which has no byte before it, does not make the next pause look short.
  EXPECT_EQ(pausesCutShort(arrived, started), "");

  // Standard error is no terminal: a line a frame, then the reminder.
  std::string progress;
  for (const char* definition : {"3 INBOD 1", "6 PHLV 6"}) {
    for (int frame = 1; frame <= 10; ++frame)
      progress += std::string(definition) + ": frame " + std::to_string(frame) + " of 10\n";
    progress += std::string(definition) + " sent to COM1 (" + line.path() + "): check that the display shows \"Good\".\n";
  }
  EXPECT_EQ(run.standardError(), progress);
  EXPECT_EQ(run.standardOutput(), "");

  const std::string kept = contentsOf(record);
  EXPECT_TRUE(std::regex_match(kept, std::regex("3 INBOD 1\n" + recordStamp + recordedPort(1, line.path()) + "  sent, not confirmed\n" +
                                                "6 PHLV 6\n" + recordStamp + recordedPort(1, line.path()) + "  sent, not confirmed\n")))
      << kept;
}

// Only --com2 named: --send goes to COM2's device, and the log and the
// record say so, never to COM1's default.
TEST(SendE2E, ASendWithOnlyCom2NamedGoesToCom2sDevice) {
  TempDirectory directory;
  StampingLine line;
  const std::string record = directory.path() + "/boat1.txt";
  ScriptedRun run(directory, {"--com2", line.path(), "--send", "3 INBOD 1", "--record", record});
  EXPECT_EQ(run.waitForExit(), 0) << run.standardError();
  ASSERT_TRUE(line.waitForBytes(100)) << run.standardError();
  std::vector<std::uint8_t> values;
  for (const auto& byte : line.arrived()) values.push_back(byte.value);
  EXPECT_EQ(values, downloadOf(3, {73, 78, 66, 79, 68, 1, 49}));
  const std::string sent = "3 INBOD 1 sent to COM2 (" + line.path() + "): check that the display shows \"Good\".\n";
  EXPECT_TRUE(run.standardError().ends_with(sent)) << run.standardError();
  const std::string kept = contentsOf(record);
  EXPECT_TRUE(std::regex_match(kept, std::regex("3 INBOD 1\n" + recordStamp + recordedPort(2, line.path()) +
                                                "  sent, not confirmed\n")))
      << kept;
}

// A progress line that cannot be written ends nothing: every frame goes
// out and the record gets its entries.
TEST(SendE2E, AClosedErrorPipeNeitherStopsTheSendNorLosesTheRecord) {
  TempDirectory directory;
  StampingLine line;
  const std::string record = directory.path() + "/boat1.txt";
  ScriptedRun run(directory, {"--com1", line.path(), "--send", "3 inbod 1", "--send", "6 PHLV 6", "--record", record},
                  "", ErrorStream::ClosedPipe);
  EXPECT_EQ(run.waitForExit(), 0);
  ASSERT_TRUE(line.waitForBytes(200));
  EXPECT_EQ(line.arrived().size(), 200u);
  const std::string kept = contentsOf(record);
  EXPECT_TRUE(std::regex_match(kept, std::regex("3 INBOD 1\n" + recordStamp + recordedPort(1, line.path()) + "  sent, not confirmed\n" +
                                                "6 PHLV 6\n" + recordStamp + recordedPort(1, line.path()) + "  sent, not confirmed\n")))
      << kept;
}

// Stopped by a signal, the log says so after the last frame's count, as
// the record does; the exit status is the signal's.
TEST(SendE2E, ASignalMidDownloadIsToldOnStandardErrorAfterTheProgress) {
  TempDirectory directory;
  StampingLine line;
  const std::string record = directory.path() + "/boat1.txt";
  ScriptedRun run(directory, {"--com1", line.path(), "--send", "3 INBOD 1", "--record", record});
  ASSERT_TRUE(line.waitForBytes(25)) << run.standardError();
  run.signal(SIGTERM);
  EXPECT_EQ(run.waitForExit(), 128 + SIGTERM) << run.standardError();
  EXPECT_LT(line.arrived().size(), 100u);
  EXPECT_TRUE(std::regex_match(run.standardError(),
                               std::regex("(3 INBOD 1: frame \\d+ of 10\n)+"
                                          "kz417-download: Download stopped: the tool was ended during the download\n")))
      << run.standardError();
  EXPECT_NE(contentsOf(record).find("  stopped: the tool was ended during the download\n"), std::string::npos)
      << contentsOf(record);
}

// Ended in the quiet between two downloads, nothing was cut short: the log
// names what the display did not get, the record keeps only what was sent.
// A signal that came late finds the second download under way and is told
// as a stop instead; what the receiver got must agree with what was told.
TEST(SendE2E, ASignalBetweenDownloadsNamesWhatWasNotSent) {
  TempDirectory directory;
  StampingLine line;
  const std::string record = directory.path() + "/boat1.txt";
  ScriptedRun run(directory, {"--com1", line.path(), "--send", "3 INBOD 1", "--send", "6 PHLV 6", "--record", record});
  ASSERT_TRUE(line.waitForBytes(100)) << run.standardError();
  run.signal(SIGTERM);
  EXPECT_EQ(run.waitForExit(), 128 + SIGTERM) << run.standardError();
  const std::string firstSent = "(3 INBOD 1: frame \\d+ of 10\n)+3 INBOD 1 sent to COM1 \\(" + line.path() +
                                "\\): check that the display shows \"Good\".\n";
  if (run.standardError().find("ended before") != std::string::npos) {
    EXPECT_EQ(line.arrived().size(), 100u);
    EXPECT_TRUE(std::regex_match(run.standardError(),
                                 std::regex(firstSent + "kz417-download: ended before 6 PHLV 6 was sent\n")))
        << run.standardError();
    EXPECT_TRUE(std::regex_match(contentsOf(record),
                                 std::regex("3 INBOD 1\n" + recordStamp + recordedPort(1, line.path()) + "  sent, not confirmed\n")))
        << contentsOf(record);
  } else {
    EXPECT_TRUE(std::regex_match(run.standardError(),
                                 std::regex(firstSent + "(6 PHLV 6: frame \\d+ of 10\n)*"
                                                        "kz417-download: Download stopped: the tool was ended during "
                                                        "the download\n")))
        << run.standardError();
  }
}

// Opening a FIFO for writing waits for a reader that never comes: the
// record is refused at once instead.
TEST(RecordE2E, AFifoAsTheRecordIsRefusedWithoutWaiting) {
  TempDirectory directory;
  const std::string record = directory.path() + "/boat.txt";
  ASSERT_EQ(mkfifo(record.c_str(), 0600), 0);
  ScriptedRun run(directory, {"--send", "3 INBOD 1", "--record", record});
  EXPECT_EQ(run.waitForExit(), 1);
  EXPECT_EQ(readAcross(run.standardError()),
            "kz417-download: cannot append to the record " + record + ": it is not a plain file");
}

TEST(SendE2E, ADeviceThatIsNotThereEndsWithStatusOneAndSendsNothing) {
  TempDirectory directory;
  const std::string missing = directory.path() + "/ttyUSB9";
  ScriptedRun run(directory, {"--com1", missing, "--send", "3 INBOD 1"});
  EXPECT_EQ(run.waitForExit(), 1);
  const std::string told = run.standardError();
  // Refused as at every start, before anything is sent.
  EXPECT_EQ(readAcross(told).rfind("kz417-download cannot use --com1: " + missing + " is not there", 0), 0u) << told;
  EXPECT_LE(widestLine(told), 79u) << told;
  EXPECT_EQ(told.find("frame"), std::string::npos) << told;
}

TEST(SendE2E, ARefusedDefinitionEndsWithStatusTwoNamingTheFieldAndSendsNothing) {
  TempDirectory directory;
  StampingLine line;
  ScriptedRun run(directory, {"--com1", line.path(), "--send", "3 INBOD 1", "--send", "11 INBOD 1"});
  EXPECT_EQ(run.waitForExit(), 2);
  EXPECT_EQ(run.standardError(), "kz417-download: --send '11 INBOD 1': memory location 11 is not 1 to 10\n");
  EXPECT_TRUE(line.arrived().empty());
}

TEST(DryRunE2E, EachDefinitionAndItsTenFramesAsHexadecimal) {
  TempDirectory directory;
  const std::string plan = directory.path() + "/plan.txt";
  std::ofstream(plan) << "# boat\n1 inbod 1\n\n10 IIXDR c 2  # sea temperature\n4 PXYZ 207\n6 PHLV 5\n";
  // A device that is not there: nothing is opened.
  ScriptedRun run(directory, {"--com1", directory.path() + "/none", "--plan", plan, "--dry-run"});
  EXPECT_EQ(run.waitForExit(), 0) << run.standardError();
  EXPECT_EQ(run.standardOutput(), hexLines("1 INBOD 1", downloadOf(1, {73, 78, 66, 79, 68, 1, 49})) +
                                      hexLines("10 IIXDR C 2", downloadOf(10, {73, 73, 88, 68, 82, 67, 50})) +
                                      hexLines("4 PXYZ 207", downloadOf(4, {80, 88, 89, 90, 207, 207, 255})) +
                                      hexLines("6 PHLV 5", downloadOf(6, {80, 72, 76, 86, 27, 4, 117})));
  // For the person, apart from the listing a script may read.
  EXPECT_EQ(run.standardError(), "kz417-download: 4 definitions listed; nothing was sent.\n");

  ScriptedRun sends(directory, {"--send", "2 IIMTW 2", "--dry-run", "--send", "3 PHLV 12"});
  EXPECT_EQ(sends.waitForExit(), 0) << sends.standardError();
  EXPECT_EQ(sends.standardOutput(), hexLines("2 IIMTW 2", downloadOf(2, {73, 73, 77, 84, 87, 2, 50})) +
                                        hexLines("3 PHLV 12", downloadOf(3, {80, 72, 76, 86, 1, 4, 118})));
  EXPECT_EQ(sends.standardError(), "kz417-download: 2 definitions listed; nothing was sent.\n");

  ScriptedRun one(directory, {"--send", "2 IIMTW 2", "--dry-run"});
  EXPECT_EQ(one.waitForExit(), 0) << one.standardError();
  EXPECT_EQ(one.standardError(), "kz417-download: 1 definition listed; nothing was sent.\n");
}

// A record used as a plan: what was left out as cut short is said on
// standard error, the rest listed.
TEST(DryRunE2E, ARecordsLinesCutShortAreNamedOnStandardError) {
  TempDirectory directory;
  const std::string plan = directory.path() + "/boat1.txt";
  std::ofstream(plan) << "3 INBOD 1\n# 2026-12-23T09:00:00+01:00  COM1 (/dev/ttyUSB0)  good\n"
                         "# 5 IIX   (a line cut short, kept as a comment)\n"
                         "3 INBOD 2\n# 2026-12-23T09:0";
  ScriptedRun run(directory, {"--plan", plan, "--dry-run"});
  EXPECT_EQ(run.waitForExit(), 0) << run.standardError();
  EXPECT_TRUE(run.standardOutput().starts_with(hexLines("3 INBOD 1", downloadOf(3, {73, 78, 66, 79, 68, 1, 49}))))
      << run.standardOutput();
  EXPECT_EQ(run.standardOutput().find("3 INBOD 2"), std::string::npos) << run.standardOutput();
  // Read across the breaks that fit each note to the terminal.
  EXPECT_NE(readAcross(run.standardError())
                .find("kz417-download: " + plan + ":3: left out, a line cut short: 5 IIX kz417-download: " + plan +
                      ":4: left out, an entry cut short in its comment: 3 INBOD 2 "),
            std::string::npos)
      << run.standardError();
  EXPECT_LE(widestLine(run.standardError()), 79u) << run.standardError();
}

TEST(DryRunE2E, AListingThatCannotBeWrittenEndsWithStatusOne) {
  TempDirectory directory;
  ScriptedRun run(directory, {"--send", "3 INBOD 1", "--dry-run"}, "/dev/full");
  EXPECT_EQ(run.waitForExit(), 1);
  EXPECT_EQ(run.standardError(), "kz417-download: cannot write the frames to standard output\n");
}

TEST(RecordE2E, ARecordThatCannotBeKeptIsRefusedBeforeAnythingElse) {
  TempDirectory directory;
  const std::string record = directory.path() + "/no/such/dir/boat.txt";
  // No terminal here either: the record is refused first.
  ScriptedRun run(directory, {"--record", record});
  EXPECT_EQ(run.waitForExit(), 1);
  EXPECT_EQ(readAcross(run.standardError()),
            "kz417-download: cannot append to the record " + record + ": No such file or directory");
  EXPECT_EQ(run.standardOutput(), "");
}

// The second boat set up from the record of the first, as README tells it:
// Enter at the instructions, the port (on the second pass already offered),
// Enter at each sentence question, Y at Ready and 'Good', and Enter at the
// another-sentence question, where "Y" stands offered while the plan goes on
// and "N" after its last definition.
TEST(PlanE2E, TheSecondBoatFromTheRecordOfTheFirst) {
  TempDirectory directory;
  const std::string boat1 = directory.path() + "/boat1.txt";
  const std::string boat2 = directory.path() + "/boat2.txt";
  std::ofstream(boat1) << "3 INBOD 1\n# 2026-12-23T09:00:00+01:00  /dev/ttyUSB0  good\n"
                          "# 5 IIXDR C 2\n# 2026-12-23T09:01:00+01:00  /dev/ttyUSB0  not good\n"
                          "5 IIXDR C 2\n# 2026-12-23T09:02:00+01:00  /dev/ttyUSB0  good\n";
  SessionOptions options;
  options.arguments = {"--simulate", "--plan", boat1, "--record", boat2};
  options.stdoutPath = directory.path() + "/report";
  TerminalSession session(options);
  toPortQuestion(session);
  if (::testing::Test::HasFatalFailure()) return;

  const std::string commaPrompt = " Commas to count in:";
  // The pre-typed answer ends the row; the cursor stands right behind it.
  const auto standing = [](int row, const std::string& text) {
    return ScreenState().row(row, text).cursor(row, static_cast<int>(text.size()) + 1);
  };
  const struct {
    std::vector<ScreenState> pretyped;  // each question as it stands before Enter
    std::string another;                // the answer offered at the another-sentence question
  } passes[] = {
      {{standing(5, slotPrompt + " 3"), standing(12, " Enter the address field: $INBOD"),
        standing(8, commaPrompt + " 1")},
       "Y"},
      {{standing(4, portPrompt + " 1"), standing(5, slotPrompt + " 5"), standing(12, " Enter the address field: $IIXDR"),
        standing(14, " Enter the Transducer type (e.g. Temperature='C'): $IIXDR,C"),
        standing(8, commaPrompt + " 2")},
       "N"},
  };
  bool first = true;
  for (const auto& pass : passes) {
    if (first) {
      answer(session, "1");
    } else {
      ASSERT_TRUE(session.waitForText(19, "c)  Press <ENTER> to continue:")) << session.screenDump();
      session.press(VTERM_KEY_ENTER);
    }
    first = false;
    for (const ScreenState& question : pass.pretyped) {
      ASSERT_TRUE(session.waitForScreen(question)) << session.screenDump();
      session.press(VTERM_KEY_ENTER);
    }
    ASSERT_TRUE(session.waitForText(22, readyPrompt)) << session.screenDump();
    answer(session, "y");
    ASSERT_TRUE(session.waitForText(22, goodPrompt, 20s)) << session.screenDump();
    answer(session, "y");
    ASSERT_TRUE(session.waitForScreen(standing(22, anotherPrompt + " " + pass.another))) << session.screenDump();
    session.press(VTERM_KEY_ENTER);
  }
  // Enter at the offered "N" ends the run.
  EXPECT_EQ(session.waitForExit(), 0);

  const std::string report = contentsOf(options.stdoutPath);
  // Each definition fits 80 columns, broken after a comma.
  EXPECT_NE(report.find("Download 1: memory location 3, address field $INBOD (standard sentence),\n"
                        "    comma count 1\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Download 2: memory location 5, address field $IIXDR (XDR sentence),\n"
                        "    transducer type C, comma count 2\n"),
            std::string::npos)
      << report;
  const std::string stamp = recordStamp + recordedPort(1, "stand-in") + "  good\n";
  const std::string kept = contentsOf(boat2);
  EXPECT_TRUE(std::regex_match(kept, std::regex("3 INBOD 1\n" + stamp + "5 IIXDR C 2\n" + stamp))) << kept;
}

}  // namespace
}  // namespace kz417::testing
