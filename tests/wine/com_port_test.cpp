// The Windows COM port device on a COM port of the wine prefix linked to a
// pseudo-terminal: platform_win32_tests.exe drives the device (its
// ComPortDeviceOnALine tests), and this side reads the far end and the line
// settings wine made of SetCommState.
#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "wine_run.h"

namespace kz417::testing {
namespace {

constexpr int portNumber = 8;

WineResult runDeviceTest(const std::string& test, std::vector<std::string> environment = {}) {
  environment.push_back("KZ417_TEST_COM_PORT=COM" + std::to_string(portNumber));
  return runUnderWine({windowsBuildFile("tests/platform_win32_tests.exe"), "--gtest_filter=ComPortDeviceOnALine." + test},
                      environment);
}

// Ran and passed, not skipped.
void expectPassed(const WineResult& result) {
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_NE(result.output.find("[  PASSED  ] 1 test."), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("SKIPPED"), std::string::npos) << result.output;
}

// The settings the bytes went out with are checked while the port is the
// tool's (WindowsTool.ATypicalRun...); let go, it has its own back.
TEST(ComPortOnAPseudoTerminal, EveryByteLeavesUnchangedAndThePortGetsItsSettingsBack) {
  ComPortLine line(portNumber);
  termios found{};
  ASSERT_EQ(tcgetattr(line.slave(), &found), 0);
  expectPassed(runDeviceTest("EveryByteGoesOutUnchanged"));
  ASSERT_TRUE(line.waitForBytes(256)) << line.arrived().size() << " bytes";
  std::string expected;
  for (int byte = 0; byte < 256; ++byte) expected.push_back(static_cast<char>(byte));
  EXPECT_EQ(received(line.arrived()), expected)
      << "no byte translated, dropped or added (XON, XOFF, CR, LF, 0, 255 among them)";

  termios after{};
  ASSERT_EQ(tcgetattr(line.slave(), &after), 0);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&found));
  EXPECT_EQ(after.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), found.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS));
}

TEST(ComPortOnAPseudoTerminal, OnlyTheDownloadLineSpeedIsTaken) {
  ComPortLine line(portNumber);
  expectPassed(runDeviceTest("OnlyTheDownloadLineSpeedIsTaken"));
}

TEST(ComPortOnAPseudoTerminal, AHeldLineIsToldByTheDeadline) {
  ComPortLine line(portNumber);
  ASSERT_EQ(tcflow(line.slave(), TCOOFF), 0);
  expectPassed(runDeviceTest("AHeldLineIsToldByTheDeadlineAndLetGoAtOnce", {"KZ417_TEST_LINE_HELD=1"}));
  ASSERT_EQ(tcflow(line.slave(), TCOON), 0);
  // The byte held back was discarded at the release, not sent afterwards.
  line.waitForBytes(1, 200ms);
  EXPECT_TRUE(line.arrived().empty()) << line.arrived().size() << " bytes";
}

}  // namespace
}  // namespace kz417::testing
