// Where COM1 and COM2 lead on Windows when the command line names no port:
// COM1 and COM2 where the machine has them, else the adapters present (a USB
// adapter at COM3), looked up again at every set-up, as on Linux.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/run_steps.h"
#include "e2e/terminal_session.h"
#include "wine_run.h"

namespace kz417::testing {
namespace {

constexpr int adapterNumber = 3;
const std::string adapter = "COM3";

TEST(WindowsComDefaults, TheStatusBarNamesThePortsPresentAndNoneForAPortWithNothingBehindIt) {
  struct Case {
    std::vector<std::string> present;
    const char* notice;  // the status bar's last 29 columns, without the blanks that end them
  };
  const Case cases[] = {
      {{"COM1"}, "COM1 COM1  COM2 none"},
      {{"COM1", "COM3"}, "COM1 COM1  COM2 COM3"},
      {{"COM3"}, "COM1 COM3  COM2 none"},
      {{"COM4", "COM3", "COM2"}, "COM1 COM3  COM2 COM2"},
      {{}, "COM1 none  COM2 none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.present));
    PresentComPorts ports(c.present);
    TerminalSession session(toolUnderWine({}));
    ASSERT_TRUE(waitUntilConsoleReady(session)) << session.screenDump();
    // The whole row at once: the console may hand it over in pieces.
    const std::string statusBar = std::string("Enter 'QUIT' to exit") + std::string(31, ' ') + c.notice;
    EXPECT_TRUE(session.waitFor([&] { return session.rowText(25) == statusBar; })) << session.screenDump();
    answer(session, "quit");
    EXPECT_EQ(session.waitForExit(), 0) << session.screenDump();
  }
}

// --com1 COM3 with COM1 and COM3 present: COM2 does not lead to COM3 too.
TEST(WindowsComDefaults, ThePortCom1IsNamedForIsNotCom2sDefault) {
  PresentComPorts ports({"COM1", adapter});
  ComPortLine line(adapterNumber);
  TerminalSession session(toolUnderWine({"--com1", adapter}));
  ASSERT_TRUE(waitUntilConsoleReady(session)) << session.screenDump();
  const std::string statusBar = std::string("Enter 'QUIT' to exit") + std::string(31, ' ') + "COM1 COM3  COM2 none";
  EXPECT_TRUE(session.waitFor([&] { return session.rowText(25) == statusBar; })) << session.screenDump();
  answer(session, "quit");
  EXPECT_EQ(session.waitForExit(), 0) << session.screenDump();
}

TEST(WindowsComDefaults, WithoutCOM1AnAdapterPluggedInAtTheQuestionIsFoundAtTheNextSetUp) {
  PresentComPorts ports({});
  ComPortLine line(adapterNumber);
  TerminalSession session(toolUnderWine({}));
  ASSERT_TRUE(waitUntilConsoleReady(session)) << session.screenDump();
  toPortQuestion(session);
  answer(session, "1");
  ASSERT_TRUE(session.waitFor([&] {
    return session.screenDump().find("No serial device was found for COM1.") != std::string::npos;
  })) << session.screenDump();
  ASSERT_TRUE(session.waitFor([&] { return session.cursorRow() == 4 && session.cursorColumn() == 66; }))
      << session.screenDump();

  ports.present({adapter});
  toReadyQuestion(session, "1");
  answer(session, "y");
  ASSERT_TRUE(session.waitForText(22, goodPrompt)) << session.screenDump();
  ASSERT_TRUE(line.waitForBytes(100)) << line.arrived().size() << " bytes";
  EXPECT_EQ(received(line.arrived()), inbodSlot1Download());
  answer(session, "quit");
  EXPECT_EQ(session.waitForExit(), 0) << session.screenDump();
}

TEST(WindowsComDefaults, ASendWithoutCom1GoesToTheAdapterPresent) {
  PresentComPorts ports({adapter});
  ComPortLine line(adapterNumber);
  const WineResult sent = runUnderWine({windowsBuildFile("kz417-download.exe"), "--send", "1 INBOD 1"}, {});
  EXPECT_EQ(sent.exitStatus, 0) << sent.output;
  ASSERT_TRUE(line.waitForBytes(100)) << line.arrived().size() << " bytes\n" << sent.output;
  EXPECT_EQ(received(line.arrived()), inbodSlot1Download());
}

}  // namespace
}  // namespace kz417::testing
