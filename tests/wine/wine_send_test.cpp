// kz417-download.exe from a script under wine, with no console: --send to a
// COM port of the prefix linked to a pseudo-terminal, --dry-run, and a
// record written on Windows and read back as a plan.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/device_line.h"
#include "e2e/received_pauses.h"
#include "e2e/run_steps.h"
#include "e2e/terminal_session.h"
#include "support/message_text.h"
#include "support/record_stamp.h"
#include "wine_run.h"

namespace kz417::testing {
namespace {

// --dry-run's last line, on standard error after the listing.
std::string listedLine(int definitions) {
  return "kz417-download: " + std::to_string(definitions) + (definitions == 1 ? " definition" : " definitions") +
         " listed; nothing was sent.\n";
}

std::string windowsPath(const std::string& path) { return "Z:" + path; }

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Standard output and error are text streams on Windows: each line ends in
// a carriage return and a line feed.
std::string asWindowsText(const std::string& text) {
  std::string lines;
  for (char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return lines;
}

WineResult runTool(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{windowsBuildFile("kz417-download.exe")};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return runUnderWine(command, {});
}

TEST(WindowsSend, ADefinitionGoesOutUnchangedWithItsPausesAndItsRecordIsAPlan) {
  TempDirectory scratch;
  const std::string record = scratch.file("boat1.txt");
  // Kept, as Notepad saved it: a record is appended to, its last line ended.
  { std::ofstream(record, std::ios::binary) << "# boat 1\r\n5 SDDBT 3"; }
  ComPortLine line(6);
  const double started = steadyClockSeconds();
  const WineResult sent = runTool({"--com1", line.name(), "--send", "3 inbod 1", "--record", windowsPath(record)});
  EXPECT_EQ(sent.exitStatus, 0) << sent.output;
  ASSERT_TRUE(line.waitForBytes(100)) << line.arrived().size() << " bytes\n" << sent.output;

  const std::vector<ArrivedByte> arrived = line.arrived();
  const std::vector<std::uint8_t> expected = downloadOf(3, {73, 78, 66, 79, 68, 1, 49});
  std::vector<std::uint8_t> values;
  for (const ArrivedByte& byte : arrived) values.push_back(byte.value);
  EXPECT_EQ(values, expected);

  // Judged as a receiver can; the first pause ends no sooner than its length
  // after the tool was started.
  EXPECT_EQ(pausesCutShort(arrived, started), "");

  // No console: a line a frame, then the reminder.
  std::string progress;
  for (int frame = 1; frame <= 10; ++frame) progress += "3 INBOD 1: frame " + std::to_string(frame) + " of 10\n";
  progress += "3 INBOD 1 sent to COM1 (" + line.name() + "): check that the display shows \"Good\".\n";
  EXPECT_EQ(sent.output, asWindowsText(progress));

  // Appended after what was there, in lines of their own.
  const std::string kept = contentsOf(record);
  EXPECT_TRUE(std::regex_match(
      kept, std::regex("# boat 1\r\n5 SDDBT 3\n3 INBOD 1\n" + recordStamp + recordedPort(1, line.name()) + "  sent, not confirmed\n")))
      << kept;

  // Read back on Windows, the record is the plan of the next boat.
  const WineResult plan = runTool({"--plan", windowsPath(record), "--dry-run"});
  EXPECT_EQ(plan.exitStatus, 0) << plan.output;
  EXPECT_EQ(plan.output, asWindowsText(hexLines("5 SDDBT 3", downloadOf(5, {83, 68, 68, 66, 84, 3, 51})) +
                                       hexLines("3 INBOD 1", expected) + listedLine(2)));
}

// In a console, as a technician runs it by hand: Ctrl-C typed in the
// middle (under wine it comes as a signal, which wine hands to the console's
// control handler as Windows hands it a Ctrl-C).
TEST(WindowsSend, CtrlCInTheMiddleEndsTheRunAsOnLinuxAndTheDownloadIsRecordedAsStopped) {
  TempDirectory scratch;
  const std::string record = scratch.file("boat1.txt");
  ComPortLine line(6);
  SessionOptions options =
      toolUnderWine({"--com1", line.name(), "--send", "3 INBOD 1", "--record", windowsPath(record)});
  options.stderrToPipe = true;
  TerminalSession session(options);
  ASSERT_TRUE(line.waitForBytes(25)) << session.stderrText();
  session.ctrl('c');
  EXPECT_EQ(session.waitForExit(), 130) << session.stderrText();
  EXPECT_LT(line.arrived().size(), 100u);
  const std::string kept = contentsOf(record);
  EXPECT_TRUE(std::regex_match(
      kept, std::regex("# 3 INBOD 1\n" + recordStamp + recordedPort(1, line.name()) + "  stopped: the tool was ended during the download\n")))
      << kept;
  // And standard error says so after the frames' count.
  EXPECT_NE(session.stderrText().find("kz417-download: Download stopped: the tool was ended during the download"),
            std::string::npos)
      << session.stderrText();
}

// The dialogue with the plan's answers pre-typed: Enter at each sentence
// question and at the another-sentence question, and the download kept in
// the record as good.
TEST(WindowsPlan, TheNextBoatFromTheRecordOfTheLastWithEnterAtEachQuestion) {
  TempDirectory scratch;
  const std::string plan = scratch.file("boat1.txt");
  const std::string record = scratch.file("boat2.txt");
  { std::ofstream(plan) << "3 INBOD 1\r\n# 2026-12-23T09:00:00+01:00  COM3  good\r\n"; }  // as Notepad saves it
  ComPortLine line(9);
  TerminalSession session(
      toolUnderWine({"--com1", line.name(), "--plan", windowsPath(plan), "--record", windowsPath(record)}));
  ASSERT_TRUE(waitUntilConsoleReady(session)) << session.screenDump();
  toPortQuestion(session);
  answer(session, "1");
  for (const auto& [row, text] : {std::pair{5, slotPrompt + " 3"}, std::pair{12, std::string(" Enter the address field: $INBOD")},
                                  std::pair{8, std::string(" Commas to count in: 1")}}) {
    ASSERT_TRUE(session.waitForScreen(ScreenState().row(row, text).cursor(row, static_cast<int>(text.size()) + 1)))
        << session.screenDump();
    session.press(VTERM_KEY_ENTER);
  }
  ASSERT_TRUE(session.waitForText(22, readyPrompt)) << session.screenDump();
  answer(session, "y");
  ASSERT_TRUE(session.waitForText(22, goodPrompt, 20s)) << session.screenDump();
  ASSERT_TRUE(line.waitForBytes(100)) << line.arrived().size() << " bytes";
  answer(session, "y");
  // The plan's one definition stored: "N" stands offered, and Enter ends the run.
  const std::string another = anotherPrompt + " N";
  ASSERT_TRUE(session.waitForScreen(ScreenState().row(22, another).cursor(22, static_cast<int>(another.size()) + 1)))
      << session.screenDump();
  session.press(VTERM_KEY_ENTER);
  ASSERT_EQ(session.waitForExit(), 0) << session.screenDump();

  std::vector<std::uint8_t> values;
  for (const ArrivedByte& byte : line.arrived()) values.push_back(byte.value);
  EXPECT_EQ(values, downloadOf(3, {73, 78, 66, 79, 68, 1, 49}));
  const std::string kept = contentsOf(record);
  EXPECT_TRUE(std::regex_match(kept, std::regex("3 INBOD 1\n" + recordStamp + recordedPort(1, line.name()) + "  good\n"))) << kept;
}

TEST(WindowsDryRun, EachDefinitionAndItsTenFramesNothingOpened) {
  // COM29 is not there: nothing is opened.
  const WineResult listed = runTool({"--com1", "COM29", "--send", "2 IIMTW 2", "--dry-run", "--send", "10 IIXDR c 2"});
  EXPECT_EQ(listed.exitStatus, 0) << listed.output;
  EXPECT_EQ(listed.output, asWindowsText(hexLines("2 IIMTW 2", downloadOf(2, {73, 73, 77, 84, 87, 2, 50})) +
                                         hexLines("10 IIXDR C 2", downloadOf(10, {73, 73, 88, 68, 82, 67, 50})) +
                                         listedLine(2)));

  const WineResult refused = runTool({"--send", "3 INBOD 1", "--send", "11 INBOD 1", "--dry-run"});
  EXPECT_EQ(refused.exitStatus, 2);
  // Quoted as cmd and PowerShell quote it.
  EXPECT_EQ(refused.output,
            asWindowsText("kz417-download: --send \"11 INBOD 1\": memory location 11 is not 1 to 10\n"));
}

// The program's code page is UTF-8 (its manifest): a file named with a
// letter that no ANSI code page of the system holds is found, and its name
// reaches the console as it is.
TEST(WindowsFileNames, ANameBeyondTheSystemsCodePageIsFoundAndShownAsItIs) {
  TempDirectory scratch;
  const std::string plan = scratch.file("\u03a9-boat1.txt");  // Omega
  { std::ofstream(plan) << "3 INBOD 1\r\n"; }
  const WineResult listed = runTool({"--plan", windowsPath(plan), "--dry-run"});
  EXPECT_EQ(listed.exitStatus, 0) << listed.output;
  EXPECT_EQ(listed.output,
            asWindowsText(hexLines("3 INBOD 1", downloadOf(3, {73, 78, 66, 79, 68, 1, 49})) + listedLine(1)));

  const std::string missing = windowsPath(scratch.file("\u03a9-boat2.txt"));
  TerminalSession session(toolUnderWine({"--plan", missing}));
  EXPECT_EQ(session.waitForExit(), 1) << session.screenDump();
  EXPECT_NE(session.screenDump().find("kz417-download: cannot read " + missing), std::string::npos)
      << session.screenDump();
}

// A file with no end (a device, here the one wine's Z: drive shows) is
// read up to the bound of a plan and refused, not read on.
TEST(WindowsPlan, AFileWithNoEndIsRefusedAtThePlanBound) {
  const WineResult run = runTool({"--plan", "Z:/dev/zero", "--dry-run"});
  EXPECT_EQ(run.exitStatus, 1) << run.output;
  EXPECT_EQ(readAcross(run.output)
                .rfind("kz417-download: cannot read Z:/dev/zero: it holds more than 1 MiB, far more than any plan", 0),
            0u)
      << run.output;
}

TEST(WindowsRecord, OneThatCannotBeOpenedForAppendingIsRefusedBeforeAnythingIsSent) {
  TempDirectory scratch;
  ComPortLine line(6);
  const struct {
    std::string path;
    std::string reason;  // empty: Windows' own words
  } cases[] = {
      {windowsPath(scratch.file("no/such/dir/boat.txt")), ""},
      {windowsPath(scratch.file("")), "it is not a plain file"},
      {"NUL", "it is not a plain file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const WineResult run = runTool({"--com1", line.name(), "--send", "3 INBOD 1", "--record", c.path});
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    const std::string told = "kz417-download: cannot append to the record " + c.path + ": " + c.reason;
    EXPECT_EQ(readAcross(run.output).rfind(told, 0), 0u) << run.output;
    EXPECT_EQ(run.output.find("frame"), std::string::npos) << run.output;
  }
  EXPECT_TRUE(line.arrived().empty()) << line.arrived().size() << " bytes";
}

}  // namespace
}  // namespace kz417::testing
