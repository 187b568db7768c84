// Terminating signals, a resized terminal and keys typed ahead, through the
// real tool with a pseudo-terminal as its serial device.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "e2e/device_line.h"
#include "e2e/run_steps.h"
#include "e2e/terminal_session.h"

namespace kz417::testing {
namespace {

enum class Moment { Question, Download, StalledDownload, BreakMessage };

struct SignalCase {
  const char* name;
  int signal;
  Moment moment;
  int second = 0;  // a further signal right behind the first, as a desktop closing a window sends
};

void PrintTo(const SignalCase& signalCase, std::ostream* out) { *out << signalCase.name; }

const SignalCase signalCases[] = {
    {"SigtermDuringAQuestion", SIGTERM, Moment::Question}, {"SighupDuringAQuestion", SIGHUP, Moment::Question},
    {"SigintDuringAQuestion", SIGINT, Moment::Question},   {"SigtermDuringADownload", SIGTERM, Moment::Download},
    {"SighupDuringADownload", SIGHUP, Moment::Download},   {"SigintDuringADownload", SIGINT, Moment::Download},
    {"SigtermWhileTheDeviceIsStalled", SIGTERM, Moment::StalledDownload},
    {"SighupAtTheBreakMessage", SIGHUP, Moment::BreakMessage},
    {"SighupThenSigtermDuringADownload", SIGHUP, Moment::Download, SIGTERM},
};

class SignalWithTheDeviceOpen : public ::testing::TestWithParam<SignalCase> {};

// The device is open from the port question on; the signal comes while an
// answer is half typed, while the frames go out, or while the tool waits on
// a device that has stopped taking bytes: it does not wait out the device's
// byte timeout, so the stopped download is never told; or while the break
// message waits for a key. A second signal right behind the first changes
// nothing but, at most, which of the two the exit status tells.
TEST_P(SignalWithTheDeviceOpen, EndsWith128PlusSignalWithTheTerminalAsFoundAndTheDeviceClosed) {
  const SignalCase& signalCase = GetParam();
  DeviceLine line;
  SessionOptions options;
  options.arguments = {"--com1", line.path()};
  TerminalSession session(options);
  toPortQuestion(session);

  if (signalCase.moment == Moment::Question || signalCase.moment == Moment::BreakMessage) {
    answer(session, "1");
    ASSERT_TRUE(session.waitForText(5, slotPrompt)) << session.screenDump();
    session.typeText("3");
    ASSERT_TRUE(session.waitForText(5, slotPrompt + " 3")) << session.screenDump();
    ASSERT_EQ(holdersOf(line.path()).size(), 1U) << "the set-up keeps the device open";
    if (signalCase.moment == Moment::BreakMessage) {
      session.ctrl('c');
      ASSERT_TRUE(session.waitForText(6, "Hit any key to return to system")) << session.screenDump();
    }
  } else {
    toReadyQuestion(session, "1");
    answer(session, "y");
    ASSERT_EQ(line.receiveUntil(30).size(), 30U);
    if (signalCase.moment == Moment::StalledDownload) {
      ASSERT_EQ(tcflow(line.slave(), TCOOFF), 0);
    }
  }
  const auto sent = std::chrono::steady_clock::now();
  session.sendSignal(signalCase.signal);
  if (signalCase.second != 0) session.sendSignal(signalCase.second);

  const std::optional<int> status = session.waitForExit();
  ASSERT_TRUE(status.has_value()) << session.screenDump();
  // Two signals pending together: the kernel stacks their handlers, and the
  // one set up last runs first, so either may be the one the run ends with.
  const bool eitherSignal =
      *status == 128 + signalCase.signal || (signalCase.second != 0 && *status == 128 + signalCase.second);
  EXPECT_TRUE(eitherSignal) << "exit status " << *status;
  EXPECT_EQ(session.output().find("Download stopped"), std::string::npos);
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
  expectTerminalAsFound(session);
  EXPECT_TRUE(holdersOf(line.path()).empty());
  EXPECT_TRUE(freeForOthers(line.path()));
  // Sending stopped with the run: never a whole download, and nothing that
  // was stuck comes out later.
  if (signalCase.moment == Moment::StalledDownload) {
    ASSERT_EQ(tcflow(line.slave(), TCOON), 0);
    EXPECT_EQ(line.settle(200ms).size(), 30U) << "bytes stuck on the stalled device went out after the run";
  }
  EXPECT_LT(line.settle(200ms).size(), 100U);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWithTheDeviceOpen, ::testing::ValuesIn(signalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Below 80 x 25 and back while the slot is being typed: every row comes
// back as it stood, the answer with what was typed meanwhile, and that
// answer is the one taken (slot 10 sends "9" as the second byte).
TEST(ResizedTerminal, ScreenComesBackWholeAndTheAnswerBeingTypedIsKept) {
  DeviceLine line;
  SessionOptions options;
  options.arguments = {"--com1", line.path()};
  TerminalSession session(options);
  toPortQuestion(session);
  answer(session, "1");
  ASSERT_TRUE(session.waitForText(5, slotPrompt)) << session.screenDump();
  session.typeText("1");
  ASSERT_TRUE(session.waitForRow(5, slotPrompt + " 1")) << session.screenDump();
  std::vector<std::string> before;
  for (int row = 1; row <= 25; ++row) before.push_back(session.rowText(row));

  session.resize(24, 79);
  ASSERT_TRUE(session.waitFor([&] { return session.rowText(5).find(slotPrompt) == std::string::npos; }))
      << "the too-small terminal still shows the question\n" << session.screenDump();
  const int bells = session.bellCount();
  session.typeText("0");  // typed blind: no answer
  ASSERT_TRUE(session.waitFor([&] { return session.bellCount() > bells; }));
  session.resize(25, 80);

  // Every row and the cursor, behind the 65-character prompt and the "1"
  // typed before the terminal shrank.
  ScreenState whole = ScreenState{}.cursor(5, 67);
  for (int row = 1; row <= 25; ++row) whole.row(row, before[static_cast<std::size_t>(row - 1)]);
  ASSERT_TRUE(session.waitForScreen(whole));
  session.typeText("0");
  ASSERT_TRUE(session.waitForRow(5, slotPrompt + " 10")) << session.screenDump();

  session.press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.waitForText(12, "Enter the address field: $")) << session.screenDump();
  answer(session, "inbod");
  ASSERT_TRUE(session.waitForText(8, "Commas to count in:")) << session.screenDump();
  answer(session, "1");
  ASSERT_TRUE(session.waitForText(22, readyPrompt)) << session.screenDump();
  answer(session, "y");
  const std::string& frame = line.receiveUntil(10);
  ASSERT_EQ(frame.size(), 10U);
  EXPECT_EQ(frame[1], '9');
  answer(session, "quit");
  EXPECT_EQ(session.waitForExit(), 0);
}

// "Y" typed blind at "Ready to transmit", with the terminal too small to
// show it, sends nothing: the question is still open once it can be seen.
TEST(ResizedTerminal, KeysTypedWhileTheScreenCannotBeShownAreNoAnswers) {
  DeviceLine line;
  SessionOptions options;
  options.arguments = {"--com1", line.path()};
  TerminalSession session(options);
  toPortQuestion(session);
  toReadyQuestion(session, "1");
  std::vector<std::string> before;
  for (int row = 1; row <= 25; ++row) before.push_back(session.rowText(row));
  session.resize(20, 60);
  ASSERT_TRUE(session.waitForText(1, "Enlarge the terminal to 80 x 25 (now 60 x 20)")) << session.screenDump();
  const int bells = session.bellCount();
  answer(session, "y");
  answer(session, "QUIT");
  ASSERT_TRUE(session.waitFor([&] { return session.bellCount() == bells + 7; })) << session.bellCount();
  session.resize(25, 80);
  ScreenState whole = ScreenState{}.cursor(22, static_cast<int>(readyPrompt.size()) + 2);
  for (int row = 1; row <= 25; ++row) whole.row(row, before[static_cast<std::size_t>(row - 1)]);
  ASSERT_TRUE(session.waitForScreen(whole));
  EXPECT_TRUE(session.running());
  EXPECT_EQ(line.received().size(), 0U);
  answer(session, "quit");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(line.received().size(), 0U);
}

// Nothing is read while the frames go out, yet what is typed meanwhile is
// kept: it answers the 'Good' question and then the next one.
TEST(KeysTypedDuringADownload, ReachTheNextQuestions) {
  DeviceLine line;
  SessionOptions options;
  options.arguments = {"--com1", line.path()};
  TerminalSession session(options);
  toPortQuestion(session);
  toReadyQuestion(session, "1");
  answer(session, "y");
  ASSERT_EQ(line.receiveUntil(5).size(), 5U);
  answer(session, "y");
  answer(session, "n");
  ASSERT_EQ(line.receiveUntil(100).size(), 100U);
  EXPECT_EQ(line.received(), inbodSlot1Download());
  EXPECT_EQ(session.waitForExit(), 0) << session.screenDump();
  expectTerminalAsFound(session);
}

}  // namespace
}  // namespace kz417::testing

namespace kz417::testing {
namespace {

// Shrunk below 80 x 25 while the frames go out and grown again before the
// end: the download goes on untouched, and the 'Good' question comes on the
// whole screen, bars included.
TEST(ResizedTerminal, DuringADownloadTheDownloadGoesOnAndTheNextQuestionIsShownWhole) {
  DeviceLine line;
  SessionOptions options;
  options.arguments = {"--com1", line.path()};
  TerminalSession session(options);
  toPortQuestion(session);
  toReadyQuestion(session, "1");
  const std::string titleBar = session.rowText(1);
  const std::string statusBar = session.rowText(25);
  const std::string commaRow = session.rowText(8);
  answer(session, "y");
  ASSERT_EQ(line.receiveUntil(20).size(), 20U);
  session.resize(20, 60);
  ASSERT_EQ(line.receiveUntil(60).size(), 60U);
  session.resize(25, 80);
  ASSERT_EQ(line.receiveUntil(100).size(), 100U);
  EXPECT_EQ(line.received(), inbodSlot1Download());

  const bool whole = session.waitFor([&] {
    return session.rowText(22).starts_with(goodPrompt) && session.rowText(1) == titleBar &&
           session.rowText(25) == statusBar && session.rowText(8) == commaRow;
  });
  EXPECT_TRUE(whole) << session.screenDump();
  answer(session, "quit");
  EXPECT_EQ(session.waitForExit(), 0);
  expectTerminalAsFound(session);
}

}  // namespace
}  // namespace kz417::testing
