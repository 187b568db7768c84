// The real tool sending to a pseudo-terminal that stands in for the serial
// device: the bytes, their pacing and the line settings as they arrive, and
// the devices the operator must be told about.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/device_line.h"
#include "e2e/received_pauses.h"
#include "e2e/stamping_line.h"
#include "e2e/terminal_session.h"
#include "support/pseudo_terminal_pair.h"

namespace kz417::testing {
namespace {

using SteadyClock = std::chrono::steady_clock;

void answer(TerminalSession& session, std::string_view text) {
  session.typeText(text);
  session.press(VTERM_KEY_ENTER);
}

void reachPortQuestion(TerminalSession& session) {
  ASSERT_TRUE(session.waitForText(10, "Press <ENTER> to continue:")) << session.screenDump();
  session.press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.waitForText(19, "c)  Press <ENTER> to continue:")) << session.screenDump();
  session.press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.waitForText(4, "Enter the COM port number to use (1 or 2)")) << session.screenDump();
}

// From the COM port question to the 'Good' question: INBOD, comma count 1,
// in memory location 1. ANSWERED, when given, is set to a moment before the
// tool had the answer that starts the download.
void sendInbodInSlot1(TerminalSession& session, std::string_view port, double* answered = nullptr) {
  answer(session, port);
  ASSERT_TRUE(session.waitForText(5, "Enter the memory location number")) << session.screenDump();
  answer(session, "1");
  ASSERT_TRUE(session.waitForText(12, "Enter the address field: $")) << session.screenDump();
  answer(session, "inbod");
  ASSERT_TRUE(session.waitForText(8, "Commas to count in:")) << session.screenDump();
  answer(session, "1");
  ASSERT_TRUE(session.waitForText(22, "Ready to transmit")) << session.screenDump();
  if (answered != nullptr) *answered = steadyClockSeconds();
  answer(session, "y");
}

const std::vector<std::uint8_t> firstFrame{0x24, 0x30, 0x49, 0x4E, 0x42, 0x4F, 0x44, 0x01, 0x31, 0x7E};
const std::vector<std::uint8_t> laterFrame{0x24, 0x30, 0x49, 0x4E, 0x42, 0x4F, 0x44, 0x01, 0x31, 0x66};

TEST(SerialLine, AWholeDownloadArrivesUnchangedPacedAndAt4800Baud8N1Raw) {
  StampingLine line;
  termios found{};
  ASSERT_EQ(tcgetattr(line.slave(), &found), 0);
  SessionOptions options;
  options.arguments = {"--com1", line.path()};
  TerminalSession session(options);
  reachPortQuestion(session);
  double answered = 0;
  sendInbodInSlot1(session, "1", &answered);
  ASSERT_TRUE(session.waitForText(22, "Did the display on the KZ-417 show 'Good' (Y/N):")) << session.screenDump();
  ASSERT_TRUE(line.waitForBytes(100));
  // What the download went out with, the device still the tool's.
  termios settings{};
  ASSERT_EQ(tcgetattr(line.slave(), &settings), 0);
  EXPECT_EQ(cfgetospeed(&settings), B4800);
  EXPECT_EQ(cfgetispeed(&settings), B4800);
  EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0U);
  EXPECT_EQ(settings.c_iflag, 0U) << "input flags, flow control included";
  EXPECT_EQ(settings.c_oflag, 0U) << "output processing";
  EXPECT_EQ(settings.c_lflag, 0U);

  answer(session, "y");
  ASSERT_TRUE(session.waitForText(22, "Would you like to download another sentence (Y/N):")) << session.screenDump();
  answer(session, "n");
  ASSERT_EQ(session.waitForExit(), 0) << session.screenDump();

  const std::vector<ArrivedByte> arrived = line.arrived();
  std::vector<std::uint8_t> expected = firstFrame;
  for (int frame = 2; frame <= 10; ++frame) expected.insert(expected.end(), laterFrame.begin(), laterFrame.end());
  std::vector<std::uint8_t> bytes;
  for (const ArrivedByte& byte : arrived) bytes.push_back(byte.value);
  ASSERT_EQ(bytes, expected);

  // A pause may be longer than stated, never shorter, judged as the monitor
  // judges it, from the answer that started the download on.
  EXPECT_EQ(pausesCutShort(arrived, answered), "");
  EXPECT_EQ(downloadCutShort(arrived), "");

  // Let go, the device has the settings it was found with.
  termios after{};
  ASSERT_EQ(tcgetattr(line.slave(), &after), 0);
  EXPECT_EQ(after.c_iflag, found.c_iflag);
  EXPECT_EQ(after.c_oflag, found.c_oflag);
  EXPECT_EQ(after.c_cflag, found.c_cflag);
  EXPECT_EQ(after.c_lflag, found.c_lflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&found));
}

// A device that was there at the start and is gone when the port is
// chosen: told under the port question, which is asked again, with what to
// do now; the status bar shows the port with nothing behind it.
TEST(SerialLine, ADeviceThatCannotBeUsedIsNamedAndThePortAskedAgain) {
  StampingLine line;
  const std::string path = line.path();
  SessionOptions options;
  options.arguments = {"--com1", path};
  TerminalSession session(options);
  reachPortQuestion(session);
  line.hangUp();

  answer(session, "1");
  const ScreenState askedAgain = ScreenState{}
                                     .row(4, " Enter the COM port number to use (1 or 2) and press <ENTER>   :")
                                     .row(5, "")
                                     .row(9, "")
                                     .row(24, "")
                                     .holding(1, "KZ-417 NMEA Sentence Download")
                                     .holding(25, "COM1 none  COM2 ")
                                     .cursor(4, 66);
  // Word-wrapped on rows 6 to 8, wherever the device's name makes it break.
  const std::string told = path + " is not there (No such file or directory). Plug the adapter back in and answer "
                           "again, or enter QUIT and start again with --com1 naming another device; kz417-download "
                           "--list-ports shows the serial devices present.";
  auto notice = [&] {
    std::string rows;
    for (int row = 6; row <= 8; ++row) {
      const std::string text = session.rowText(row);
      rows += (row > 6 ? " " : "") + (text.empty() ? text : text.substr(1));
    }
    return rows;
  };
  ASSERT_TRUE(session.waitFor([&] { return session.differencesFrom(askedAgain).empty() && notice() == told; }))
      << session.differencesFrom(askedAgain) << notice() << "\n" << session.screenDump();

  answer(session, "quit");
  EXPECT_EQ(session.waitForExit(), 0) << session.screenDump();
}

// An adapter pulled out before the port is chosen and plugged back in
// (its by-id name leading to a new device): the answer given again takes
// it, and the status bar shows it again.
TEST(SerialLine, AnAdapterPluggedBackInIsTakenWhenThePortIsAnsweredAgain) {
  TempDirectory directory;
  const std::string byId = directory.path() + "/usb-Adapter_Serial_A1B2-if00-port0";
  std::optional<DeviceLine> first(std::in_place);
  ASSERT_EQ(symlink(first->path().c_str(), byId.c_str()), 0);
  SessionOptions options;
  options.arguments = {"--com1", byId};
  TerminalSession session(options);
  reachPortQuestion(session);
  EXPECT_NE(session.rowText(25).find("COM1 " + first->path().substr(5) + "  COM2 "), std::string::npos)
      << session.screenDump();
  ASSERT_EQ(unlink(byId.c_str()), 0);
  first.reset();

  answer(session, "1");
  const ScreenState gone = ScreenState{}
                               .holding(6, " is not there")
                               .holding(7, "Plug the adapter back in and answer again")
                               .holding(25, "COM1 none  COM2 ")
                               .cursor(4, 66);
  ASSERT_TRUE(session.waitFor([&] { return session.differencesFrom(gone).empty(); }))
      << session.differencesFrom(gone) << session.screenDump();

  DeviceLine second;
  ASSERT_EQ(symlink(second.path().c_str(), byId.c_str()), 0);
  answer(session, "1");
  const ScreenState taken = ScreenState{}
                                .holding(5, "Enter the memory location number")
                                .row(6, "")
                                .row(7, "")
                                .holding(25, "COM1 " + second.path().substr(5) + "  COM2 ");
  ASSERT_TRUE(session.waitFor([&] { return session.differencesFrom(taken).empty(); }))
      << session.differencesFrom(taken) << session.screenDump();

  answer(session, "quit");
  EXPECT_EQ(session.waitForExit(), 0) << session.screenDump();
}

TEST(SerialLine, ADeviceInUseIsTakenOnceTheOtherProgramLetsGo) {
  StampingLine line;
  SessionOptions options;
  options.arguments = {"--com2", line.path()};
  TerminalSession session(options);
  reachPortQuestion(session);
  // Taken by another program after the start, while the tool waits here.
  const int other = open(line.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);

  answer(session, "2");
  ASSERT_TRUE(session.waitForScreen(ScreenState{}
                                        .row(4, " Enter the COM port number to use (1 or 2) and press <ENTER>   :")
                                        .holding(6, line.path() + " is in use by another program.")
                                        .cursor(4, 66)));
  close(other);
  answer(session, "2");
  ASSERT_TRUE(session.waitForText(5, "Enter the memory location number")) << session.screenDump();
  answer(session, "quit");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_TRUE(line.arrived().empty());
}

TEST(SerialLine, ADeviceThatGoesAwayMidDownloadIsReportedAndNothingHangs) {
  StampingLine line;
  SessionOptions options;
  options.arguments = {"--com1", line.path()};
  TerminalSession session(options);
  reachPortQuestion(session);
  sendInbodInSlot1(session, "1");
  ASSERT_TRUE(line.waitForBytes(25)) << session.screenDump();
  line.hangUp();

  // The try-again question, with the reason under it.
  const std::vector<std::string> told{"Do you want to try again (Y/N):", "the serial device " + line.path(),
                                      "stopped taking data", "(Input/output error)"};
  EXPECT_TRUE(session.waitFor([&] {
    const std::string screen = session.screenDump();
    for (const std::string& words : told)
      if (screen.find(words) == std::string::npos) return false;
    return true;
  })) << session.screenDump();
  answer(session, "n");
  EXPECT_EQ(session.waitForExit(), 0) << session.screenDump();
}

TEST(SerialLine, ASignalEndsADownloadStuckOnAStalledDevicePromptly) {
  StampingLine line;
  SessionOptions options;
  options.arguments = {"--com1", line.path()};
  TerminalSession session(options);
  reachPortQuestion(session);
  sendInbodInSlot1(session, "1");
  ASSERT_TRUE(line.waitForBytes(15)) << session.screenDump();
  ASSERT_EQ(tcflow(line.slave(), TCOOFF), 0);
  // The tool is now waiting for the device to take a byte, and would give up
  // only a second after it began to: a tool that saw the signal no sooner
  // than that would end more than 0.9 s after it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  const auto signalled = SteadyClock::now();
  session.sendSignal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), 128 + SIGTERM);
  // The exit itself (the terminal restored, the device let go) may take a
  // loaded machine a few hundred milliseconds.
  EXPECT_LT(SteadyClock::now() - signalled, std::chrono::milliseconds(700));
  EXPECT_FALSE(session.altScreen());

  // The device was let go and nothing more was queued for it.
  const std::size_t before = line.arrived().size();
  ASSERT_EQ(tcflow(line.slave(), TCOON), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_LE(line.arrived().size(), before + 1);
  const int other = open(line.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
}

}  // namespace
}  // namespace kz417::testing
