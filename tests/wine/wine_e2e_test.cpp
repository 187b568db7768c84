// The real kz417-download.exe under wine, in a pseudo-terminal read by
// libvterm as a terminal would show it (wine's console draws through the
// terminal), with its COM port linked to a pseudo-terminal whose far end
// stands in for the display.
#include <gtest/gtest.h>
#include <termios.h>

#include <string>
#include <vector>

#include "e2e/run_steps.h"
#include "console/screen_console.h"
#include "e2e/terminal_session.h"
#include "e2e/received_pauses.h"
#include "support/message_text.h"
#include "wine_run.h"

namespace kz417::testing {
namespace {

// Rows of the tool's screen joined by one blank (the blank rows and the
// indent of the rows after the first left out), so that a word-wrapped
// message reads as one line.
std::string joinedRows(TerminalSession& session, int first, int last) {
  std::string text;
  for (int row = first; row <= last; ++row) {
    const std::string words = session.rowText(row);
    if (row == first) {
      text = words;
    } else if (const auto start = words.find_first_not_of(' '); start != std::string::npos) {
      text += " " + words.substr(start);
    }
  }
  return text;
}

TEST(WindowsTool, ATypicalRunSendsTheHundredBytesUnchangedAndNoPauseIsShort) {
  ComPortLine line(5);
  termios found{};
  ASSERT_EQ(tcgetattr(line.slave(), &found), 0);
  ASSERT_EQ(cfgetospeed(&found), B38400);
  TerminalSession session(toolUnderWine({"--com1", "COM5"}));
  ASSERT_TRUE(waitUntilConsoleReady(session)) << session.screenDump();
  EXPECT_EQ(session.rowText(1), "KZ-417 NMEA Sentence Download                                        Version 1.0");
  // The bars: white on blue, as the console's own attributes show them.
  EXPECT_EQ(session.cell(1, 1).background, ansiIndexOfPcColour(colourBlue));
  EXPECT_EQ(session.cell(25, 80).background, ansiIndexOfPcColour(colourBlue));
  EXPECT_TRUE(session.waitForText(25, "COM1 COM5  COM2 none")) << session.screenDump();
  toPortQuestion(session);
  ASSERT_TRUE(session.waitFor([&] { return session.cursorRow() == 4 && session.cursorColumn() == 66; }))
      << session.cursorRow() << "," << session.cursorColumn();
  toReadyQuestion(session, "1");
  answer(session, "y");
  const double answered = steadyClockSeconds();
  ASSERT_TRUE(session.waitForText(22, goodPrompt)) << session.screenDump();
  ASSERT_TRUE(line.waitForBytes(100)) << line.arrived().size() << " bytes";
  // What wine made of SetCommState on the pseudo-terminal while the port is
  // the tool's: 4800 baud, 8N1, no flow control, nothing done to the bytes
  // on the way out.
  termios settings{};
  ASSERT_EQ(tcgetattr(line.slave(), &settings), 0);
  EXPECT_EQ(cfgetospeed(&settings), B4800);
  EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0U);
  EXPECT_EQ(settings.c_iflag & (IXON | IXOFF), 0U) << "software flow control";
  EXPECT_EQ(settings.c_oflag & OPOST, 0U) << "output processing";
  answer(session, "y");
  ASSERT_TRUE(session.waitForText(22, anotherPrompt)) << session.screenDump();
  answer(session, "n");
  ASSERT_EQ(session.waitForExit(), 0) << session.screenDump();

  const std::vector<ArrivedByte> arrived = line.arrived();
  ASSERT_EQ(received(arrived), inbodSlot1Download());

  // Judged as a receiver can, from the answer that started the download on.
  EXPECT_EQ(pausesCutShort(arrived, answered), "");
  EXPECT_EQ(downloadCutShort(arrived), "");

  // Let go, the port has its own settings back: a pseudo-terminal starts
  // at 38400 baud, cooked.
  termios after{};
  ASSERT_EQ(tcgetattr(line.slave(), &after), 0);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&found)) << "the port's speed put back";
  EXPECT_EQ(after.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), found.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS));
}

// No COM port and no driver: the stand-in display listens on a named pipe
// of the tool's own, judges the download as kz417-monitor does, and puts
// its verdict in the window's title for the 'Good' question; its report
// follows once the console is restored.
TEST(WindowsTool, SimulateRehearsesAWholeDownloadWithTheStandInsVerdictAndReport) {
  TerminalSession session(toolUnderWine({"--simulate"}));
  ASSERT_TRUE(waitUntilConsoleReady(session)) << session.screenDump();
  EXPECT_TRUE(session.waitForText(25, "COM1 stand-in  COM2 stand-in")) << session.screenDump();
  toPortQuestion(session);
  toReadyQuestion(session, "1");
  answer(session, "y");
  ASSERT_TRUE(session.waitForText(22, goodPrompt)) << session.screenDump();
  ASSERT_TRUE(session.waitFor([&] { return session.title() == "stand-in display: Good"; })) << session.title();
  EXPECT_EQ(session.rowText(8), " Commas to count in: 1") << session.screenDump();
  answer(session, "y");
  ASSERT_TRUE(session.waitForText(22, anotherPrompt)) << session.screenDump();
  answer(session, "n");
  ASSERT_EQ(session.waitForExit(), 0) << session.screenDump();

  const std::string& output = session.output();
  const std::size_t report = output.find("The stand-in display received 1 download:");
  ASSERT_NE(report, std::string::npos) << output;
  for (const char* line : {
           "Download 1: memory location 1, address field $INBOD (standard sentence),",
           "    comma count 1",
           "  frames: 10 of 10, consistent",
           "  damage: none",
           "  verdict: good",
       }) {
    EXPECT_NE(output.find(line, report), std::string::npos) << line << "\n" << output.substr(report);
  }
  EXPECT_EQ(output.find("SHORT", report), std::string::npos) << output.substr(report);
}

// Under wine a Ctrl-C typed into the pseudo-terminal is a signal; in a
// Windows console with processed input off it is a key, and so is
// Ctrl-Break. inject_keys.exe types them as Windows delivers them.
TEST(WindowsTool, CtrlCAndCtrlBreakAtAQuestionEndTheRunAsOnLinux) {
  for (const char* key : {"ctrl-c", "ctrl-break"}) {
    SCOPED_TRACE(key);
    TerminalSession session(toolUnderWine({}));
    ASSERT_TRUE(waitUntilConsoleReady(session)) << session.screenDump();
    toPortQuestion(session);
    session.typeText("12");
    ASSERT_TRUE(session.waitForText(4, portPrompt + " 12")) << session.screenDump();
    const WineResult injected = runUnderWine({windowsBuildFile("tests/inject_keys.exe"), key}, {});
    ASSERT_EQ(injected.exitStatus, 0) << injected.output;
    // "*Break*" where the cursor stood, the message on the row below.
    ASSERT_TRUE(session.waitForText(4, portPrompt + " 12*Break*")) << session.screenDump();
    ASSERT_TRUE(session.waitForRow(5, "Hit any key to return to system")) << session.screenDump();
    // The message waits for a key of its own.
    session.settle(300ms);
    ASSERT_TRUE(session.running()) << "ended without a key";
    // Only a key pressed after the message counts, and wine's console shows
    // the message a little before the tool drops what was typed ahead: press
    // until one is taken.
    std::optional<int> status;
    for (int press = 0; press < 30 && !status; ++press) {
      session.typeText("x");
      status = session.waitForExit(300ms);
    }
    EXPECT_EQ(status, 0) << session.screenDump();
  }
}

// What was typed before the console shrank stays; a key typed while the
// screen cannot be shown is no answer: an Enter then does not end the answer. resize_console.exe sizes the
// window as the operator would (wine's console does not follow the
// pseudo-terminal), once the tool has read the keys typed before.
TEST(WindowsTool, KeysTypedWhileTheConsoleIsTooSmallAreNoAnswers) {
  TerminalSession session(toolUnderWine({}));
  ASSERT_TRUE(waitUntilConsoleReady(session)) << session.screenDump();
  toPortQuestion(session);
  session.typeText("1");
  ASSERT_TRUE(session.waitForRow(4, portPrompt + " 1")) << session.screenDump();
  const auto resize = [](const char* columns, const char* rows) {
    return runUnderWine({windowsBuildFile("tests/resize_console.exe"), columns, rows}, {});
  };
  const WineResult smaller = resize("60", "20");
  ASSERT_EQ(smaller.exitStatus, 0) << smaller.output;
  ASSERT_TRUE(session.waitForText(1, "Enlarge the window to 80 x 25 (now 60 x 20)")) << session.screenDump();
  const WineResult enter = runUnderWine({windowsBuildFile("tests/inject_keys.exe"), "enter"}, {});
  ASSERT_EQ(enter.exitStatus, 0) << enter.output;
  const WineResult larger = resize("80", "25");
  ASSERT_EQ(larger.exitStatus, 0) << larger.output;
  ASSERT_TRUE(session.waitForScreen(ScreenState{}.row(4, portPrompt + " 1").cursor(4, 67)));
  // Had the Enter been taken, the "1" would have been the answer and this
  // "2" the memory location; as it was not, "12" is no port and the port is
  // asked again.
  answer(session, "2");
  EXPECT_TRUE(session.waitForScreen(ScreenState{}.row(4, portPrompt).row(5, "").cursor(4, 66)));
  answer(session, "quit");
  EXPECT_EQ(session.waitForExit(), 0) << session.screenDump();
}

// (A port in use cannot be shown here: wine lets two programs open the
// same COM port, where Windows answers the second with "access denied".)
TEST(WindowsTool, APortWithNothingBehindItIsToldAndThePortAskedAgain) {
  // COM2, not named: wine's prefix has no COM2 and no other port for it.
  TerminalSession session(toolUnderWine({}));
  ASSERT_TRUE(waitUntilConsoleReady(session)) << session.screenDump();
  toPortQuestion(session);
  answer(session, "2");
  // The words as one, across the rows they wrap over.
  ASSERT_TRUE(session.waitFor([&] {
    const std::string told = joinedRows(session, 6, 10);
    return told.find("No serial device was found for COM2.") == 1 &&
           told.find("Plug the adapter in and answer again, or enter QUIT and start again with --com2 naming a "
                     "serial device; .\\kz417-download --list-ports shows the serial devices present.") !=
               std::string::npos;
  })) << session.screenDump();
  ASSERT_TRUE(session.waitFor([&] { return session.cursorRow() == 4 && session.cursorColumn() == 66; }))
      << session.screenDump();
  EXPECT_EQ(session.rowText(4), portPrompt);
  answer(session, "quit");
  EXPECT_EQ(session.waitForExit(), 0) << session.screenDump();
}

TEST(WindowsTool, APortNamedThatCannotBeUsedIsRefusedAtStart) {
  const WineResult refused = runUnderWine({windowsBuildFile("kz417-download.exe"), "--com2", "COM29"}, {});
  EXPECT_EQ(refused.exitStatus, 1);
  // The option, not "COM2: COM29", so that the screen's COM2 and Windows'
  // COM29 are not taken for one another.
  const std::string told = readAcross(refused.output);
  EXPECT_EQ(told.rfind("kz417-download cannot use --com2: COM29 is not there (", 0), 0U) << refused.output;
  EXPECT_LE(widestLine(refused.output), 79U) << refused.output;
  // The advice's command pastes into PowerShell as the --help examples do.
  EXPECT_NE(told.find("; .\\kz417-download --list-ports shows the serial devices present."), std::string::npos)
      << refused.output;
}

TEST(WindowsTool, APortThatGoesAwayMidDownloadIsReportedAndNothingHangs) {
  ComPortLine line(7);
  TerminalSession session(toolUnderWine({"--com1", "COM7"}));
  ASSERT_TRUE(waitUntilConsoleReady(session)) << session.screenDump();
  toPortQuestion(session);
  toReadyQuestion(session, "1");
  answer(session, "y");
  ASSERT_TRUE(line.waitForBytes(25)) << session.screenDump();
  line.unplug();
  EXPECT_TRUE(session.waitFor([&] {
    const std::string screen = session.screenDump();
    return screen.find("Do you want to try again (Y/N):") != std::string::npos &&
           screen.find("the serial device COM7 stopped taking data") != std::string::npos &&
           screen.find("unplugged or went away") != std::string::npos;
  })) << session.screenDump();
  answer(session, "n");
  EXPECT_EQ(session.waitForExit(), 0) << session.screenDump();
}

TEST(WindowsTool, AConsoleSmallerThan80x25IsRefusedInTheWindowsWords) {
  struct Case {
    int columns, rows;
    const char* message;
  };
  const Case cases[] = {
      {80, 24, "kz417-download needs a window of at least 80 columns by 25 rows; this one has 80 columns by 24 rows. "
               "Enlarge the window"},
      {79, 25, "kz417-download needs a window of at least 80 columns by 25 rows; this one has 79 columns by 25 rows. "
               "Enlarge the window"},
  };
  for (const Case& c : cases) {
    SessionOptions options = toolUnderWine({});
    options.rows = c.rows;
    options.columns = c.columns;
    options.stderrToPipe = true;
    TerminalSession session(options);
    EXPECT_EQ(session.waitForExit(30s), 1) << session.screenDump();
    EXPECT_NE(readAcross(session.stderrText()).find(c.message), std::string::npos) << session.stderrText();
    // Whole in a window far too narrow for the screens.
    EXPECT_LE(widestLine(session.stderrText()), 40U) << session.stderrText();
  }
}

TEST(WindowsTool, CommandLine) {
  // The COM ports of the registry's SERIALCOMM map: wine gives COM1 to
  // /dev/ttyS0 in every prefix.
  const WineResult ports = runUnderWine({windowsBuildFile("kz417-download.exe"), "--list-ports"}, {});
  EXPECT_EQ(ports.exitStatus, 0);
  EXPECT_NE(ports.output.find("COM1\r\n"), std::string::npos) << ports.output;

  const WineResult help = runUnderWine({windowsBuildFile("kz417-download.exe"), "--help"}, {});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.output.find("serial port for COM1 (default COM1 or an adapter)"), std::string::npos) << help.output;
  // What pastes into cmd and PowerShell: double quotes (cmd passes single
  // ones on and splits at the blanks), the program's folder named.
  EXPECT_NE(help.output.find("send e.g. \"3 INBOD 1\", no dialogue"), std::string::npos) << help.output;
  EXPECT_NE(help.output.find("  .\\kz417-download --com1 COM3 --send \"3 INBOD 1\"\r\n"), std::string::npos)
      << help.output;
  EXPECT_EQ(help.output.find("'3 INBOD 1'"), std::string::npos) << help.output;
  EXPECT_NE(help.output.find("--simulate        send to a stand-in display and tell what it received"),
            std::string::npos)
      << help.output;
  EXPECT_NE(help.output.find("  .\\kz417-download --simulate         try the whole job without hardware\r\n"),
            std::string::npos)
      << help.output;
  EXPECT_EQ(help.output.find("Linux"), std::string::npos) << help.output;

  // Started with no console at all, it says so and sends nothing.
  const WineResult noConsole = runUnderWine({windowsBuildFile("kz417-download.exe")}, {});
  EXPECT_EQ(noConsole.exitStatus, 1);
  EXPECT_NE(readAcross(noConsole.output)
                .find("kz417-download cannot draw its screens: it has no console. Start it in a Command Prompt"),
            std::string::npos)
      << noConsole.output;

  // A Linux device's name is met with the names of this platform, quoted
  // as cmd quotes.
  const WineResult linuxName = runUnderWine({windowsBuildFile("kz417-download.exe"), "--com1", "/dev/ttyUSB0"}, {});
  EXPECT_EQ(linuxName.exitStatus, 2);
  EXPECT_NE(readAcross(linuxName.output).find("--com1 \"/dev/ttyUSB0\": a Linux device name; on Windows a serial "
                                              "port is COM1, COM3 and so on (.\\kz417-download --list-ports"),
            std::string::npos)
      << linuxName.output;
}

}  // namespace
}  // namespace kz417::testing
