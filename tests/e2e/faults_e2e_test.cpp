// Serial device faults through the real tool. Each is told on the screen
// with the device and the reason, the run goes on (the port is asked again,
// or the try-again question comes), nothing hangs, and at the end the
// terminal is as it was and the device is free for others.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/device_line.h"
#include "e2e/run_steps.h"
#include "e2e/terminal_session.h"

namespace kz417::testing {
namespace {

void quitAndExpectAllReleased(TerminalSession& session, const std::vector<std::string>& devices) {
  answer(session, "quit");
  ASSERT_EQ(session.waitForExit(), 0) << session.screenDump();
  expectTerminalAsFound(session);
  for (const std::string& device : devices) {
    EXPECT_TRUE(holdersOf(device).empty()) << device << " is still held";
    EXPECT_TRUE(freeForOthers(device)) << device << " cannot be taken again";
  }
}

// ---------------------------------------------------------------------------
// The chosen device was sound at the start (a device that is not is refused
// then: startup_refusal_e2e_test.cpp) and goes bad while the tool waits at
// the port question: told under the question, which is asked again; COM2
// then works.

struct OpenFaultSetup {
  TempDirectory directory;
  DeviceLine line;   // COM1
  DeviceLine spare;  // COM2, sound
  std::string com1;  // the name given for COM1: the line's device or a by-id link to it
  int heldDescriptor = -1;  // the other program's hold on COM1
  std::unique_ptr<TerminalSession> otherCopy;
  ~OpenFaultSetup() {
    if (heldDescriptor >= 0) close(heldDescriptor);
  }
};

struct OpenFaultCase {
  const char* name;
  bool byIdLink;  // COM1 is named by a by-id link, as a USB adapter is
  // Spoils COM1 once the tool waits at the port question.
  std::function<void(OpenFaultSetup&, const UnprivilegedRun&)> spoil;
  std::vector<std::string> reasonWords;  // on the screen besides the device's name
  bool unprivileged = false;             // only a user without privileges meets this fault
  bool freeAtTheEnd = true;              // COM1 is there and free again at the end
};

int holdFor(const std::string& path) { return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); }

const OpenFaultCase openFaultCases[] = {
    {"UnpluggedBeforeTheSetUp", false, [](OpenFaultSetup& s, const UnprivilegedRun&) { s.line.unplug(); },
     {"is not there (" + std::string(std::strerror(ENOENT)) + ")", "Plug the adapter back in and answer again",
      "enter QUIT and start again with --com1 naming another device"},
     false, false},
    {"ByIdLinkLeftDangling", true, [](OpenFaultSetup& s, const UnprivilegedRun&) { s.line.unplug(); },
     {"is not there (" + std::string(std::strerror(ENOENT)) + ")"}, false, false},
    {"LockedByAnotherProgram", false,
     [](OpenFaultSetup& s, const UnprivilegedRun&) {
       s.heldDescriptor = holdFor(s.line.path());
       if (flock(s.heldDescriptor, LOCK_EX | LOCK_NB) != 0) ADD_FAILURE() << "cannot lock " << s.line.path();
     },
     {"is in use by another program."}},
    {"TakenByAnotherCopyOfTheTool", false,
     [](OpenFaultSetup& s, const UnprivilegedRun&) {
       answer(*s.otherCopy, "1");
       EXPECT_TRUE(s.otherCopy->waitForText(5, slotPrompt)) << s.otherCopy->screenDump();
     },
     {"is in use by another program."}},
    {"InExclusiveUseByAnotherProgram", false,
     [](OpenFaultSetup& s, const UnprivilegedRun&) {
       if (ioctl(s.line.slave(), TIOCEXCL) != 0) ADD_FAILURE() << "cannot set TIOCEXCL on " << s.line.path();
     },
     {"is in use by another program."}, true},
    {"PermissionTakenAway", false,
     [](OpenFaultSetup& s, const UnprivilegedRun&) { chmod(s.line.path().c_str(), 0); },
     {"(" + std::string(std::strerror(EACCES)) + ")", "Only the superuser may open it"}, true},
};

// Test names say the case; the parameter itself need not be printed.
void PrintTo(const OpenFaultCase& fault, std::ostream* out) { *out << fault.name; }

class OpenFault : public ::testing::TestWithParam<OpenFaultCase> {};

TEST_P(OpenFault, IsToldWithTheDeviceAndTheReasonAndThePortIsAskedAgain) {
  const OpenFaultCase& fault = GetParam();
  UnprivilegedRun unprivileged;
  if (fault.unprivileged && unprivileged.unavailable()) GTEST_SKIP() << *unprivileged.unavailable();
  OpenFaultSetup setup;
  setup.com1 = setup.line.path();
  if (fault.byIdLink) {
    const std::string byId = setup.directory.path() + "/serial/by-id";
    std::filesystem::create_directories(byId);
    setup.com1 = byId + "/usb-Adapter_Serial_A1B2-if00-port0";
    std::filesystem::create_symlink(setup.line.path(), setup.com1);
  }
  const std::vector<std::string> arguments{"--com1", setup.com1, "--com2", setup.spare.path()};
  if (fault.unprivileged) {
    unprivileged.grantDevice(setup.line.path());
    unprivileged.grantDevice(setup.spare.path());
  }
  SessionOptions options = fault.unprivileged ? unprivileged.options(arguments) : SessionOptions{};
  if (!fault.unprivileged) options.arguments = arguments;
  if (std::string(fault.name) == "TakenByAnotherCopyOfTheTool") {
    setup.otherCopy = std::make_unique<TerminalSession>(options);
    toPortQuestion(*setup.otherCopy);
  }
  TerminalSession session(options);
  toPortQuestion(session);
  fault.spoil(setup, unprivileged);

  answer(session, "1");
  // The question, the notice under it and the cursor after the prompt, all
  // at once: the screen comes in many small writes.
  const ScreenState askedAgain = ScreenState{}.row(4, portPrompt).row(5, "").row(22, "").cursor(4, 66);
  auto tellsWhy = [&] {
    const std::string notice = joinedRows(session, 6, 10);
    if (notice.find(setup.com1) == std::string::npos) return false;
    for (const std::string& word : fault.reasonWords)
      if (notice.find(word) == std::string::npos) return false;
    return true;
  };
  ASSERT_TRUE(session.waitFor([&] { return session.differencesFrom(askedAgain).empty() && tellsWhy(); }))
      << session.differencesFrom(askedAgain) << session.screenDump();

  // The run goes on: the other port is sound.
  answer(session, "2");
  ASSERT_TRUE(session.waitForText(5, slotPrompt)) << session.screenDump();
  EXPECT_EQ(holdersOf(setup.spare.path()).size(), 1U);

  if (setup.heldDescriptor >= 0) close(std::exchange(setup.heldDescriptor, -1));
  ioctl(setup.line.slave(), TIOCNXCL);
  if (setup.otherCopy) {
    answer(*setup.otherCopy, "quit");
    EXPECT_EQ(setup.otherCopy->waitForExit(), 0);
  }
  std::vector<std::string> devices{setup.spare.path()};
  if (fault.freeAtTheEnd) devices.push_back(setup.line.path());
  quitAndExpectAllReleased(session, devices);
}

INSTANTIATE_TEST_SUITE_P(Devices, OpenFault, ::testing::ValuesIn(openFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The device fails during a download: sending stops, the try-again question
// tells why, the device is released at once, and a new pass sends the whole
// download.

enum class LineFailure { Unplugged, Stalled };

struct LineFaultCase {
  const char* name;
  std::size_t afterBytes;  // what reached the far end before the fault
  LineFailure failure;
  std::string reason;
};

const LineFaultCase lineFaultCases[] = {
    {"UnpluggedAtTheStart", 0, LineFailure::Unplugged, std::strerror(EIO)},
    {"UnpluggedInTheMiddle", 45, LineFailure::Unplugged, std::strerror(EIO)},
    {"UnpluggedAtTheLastFrame", 93, LineFailure::Unplugged, std::strerror(EIO)},
    {"StalledInTheMiddle", 45, LineFailure::Stalled, "nothing was sent for 1 second"},
};

void PrintTo(const LineFaultCase& fault, std::ostream* out) { *out << fault.name; }

class LineFault : public ::testing::TestWithParam<LineFaultCase> {};

TEST_P(LineFault, StopsTheDownloadAndTheTryAgainQuestionTellsWhy) {
  const LineFaultCase& fault = GetParam();
  // COM1 is named by a by-id link, as a USB adapter is: plugged back in it
  // comes up as another tty under the same name.
  TempDirectory directory;
  const std::string byId = directory.path() + "/serial/by-id";
  std::filesystem::create_directories(byId);
  const std::string device = byId + "/usb-Adapter_Serial_C3D4-if00-port0";
  DeviceLine line;
  DeviceLine replugged;
  std::filesystem::create_symlink(line.path(), device);
  SessionOptions options;
  options.arguments = {"--com1", device};
  TerminalSession session(options);
  toPortQuestion(session);
  toReadyQuestion(session, "1");

  if (fault.afterBytes == 0) line.unplug();
  answer(session, "y");
  if (fault.afterBytes > 0) {
    ASSERT_EQ(line.receiveUntil(fault.afterBytes).size(), fault.afterBytes);
    if (fault.failure == LineFailure::Unplugged) {
      line.unplug();
    } else {
      ASSERT_EQ(tcflow(line.slave(), TCOOFF), 0);
    }
  }
  const auto failedAt = std::chrono::steady_clock::now();

  // Why, from row 7, and the question under it with the cursor behind it:
  // all of it at once, as the screen comes in many small writes.
  const std::string meaning = "The display did not get the whole sentence.";
  const std::string why = "Download stopped: the serial device " + device + " stopped taking data (" + fault.reason;
  int questionRow = 0;
  auto toldAndAsked = [&] {
    questionRow = 0;
    for (int row = 8; row <= 22 && questionRow == 0; ++row)
      if (session.rowText(row).starts_with(tryAgainPrompt)) questionRow = row;
    if (questionRow == 0 || session.cursorRow() != questionRow || session.cursorColumn() != 34) return false;
    const std::string told = joinedRows(session, 7, questionRow - 1);
    return told.starts_with(why) && told.ends_with(meaning) && session.rowText(6).empty() &&
           joinedRows(session, questionRow + 1, 22).empty();
  };
  ASSERT_TRUE(session.waitFor(toldAndAsked)) << why << "\n" << session.screenDump();
  // Stopped within the device's byte timeout (1 second) and some slack.
  EXPECT_LT(std::chrono::steady_clock::now() - failedAt, std::chrono::seconds(4));
  EXPECT_EQ(session.rowText(22).find("'Good'"), std::string::npos) << "a stopped download is never taken for sent";
  // Released at once, not only at the end of the run.
  EXPECT_TRUE(holdersOf(line).empty());

  // What had gone through when the line stopped: the bytes read so far and
  // any still on their way then. What was stuck on a stalled line is
  // dropped, not sent late.
  const bool stalled = fault.failure == LineFailure::Stalled;
  const std::size_t arrivedByTheFault = line.settle(100ms).size();
  EXPECT_GE(arrivedByTheFault, fault.afterBytes);
  EXPECT_EQ(line.received(), inbodSlot1Download().substr(0, arrivedByTheFault));
  if (stalled) {
    ASSERT_EQ(tcflow(line.slave(), TCOON), 0);
  }
  EXPECT_EQ(line.settle(100ms).size(), arrivedByTheFault);

  // A new pass through the same name: the stalled device has recovered; an
  // unplugged one is back as another tty.
  if (!stalled) {
    std::filesystem::remove(device);
    std::filesystem::create_symlink(replugged.path(), device);
  }
  DeviceLine& retry = stalled ? line : replugged;
  answer(session, "y");
  ASSERT_TRUE(session.waitForText(19, "c)  Press <ENTER> to continue:")) << session.screenDump();
  session.press(VTERM_KEY_ENTER);
  ASSERT_TRUE(session.waitForText(4, portPrompt)) << session.screenDump();
  toReadyQuestion(session, "1");
  answer(session, "y");
  ASSERT_TRUE(session.waitForText(22, goodPrompt)) << session.screenDump();
  const std::size_t before = stalled ? arrivedByTheFault : 0;
  EXPECT_EQ(retry.receiveUntil(before + 100, 2s).substr(before), inbodSlot1Download());

  quitAndExpectAllReleased(session, {retry.path()});
  EXPECT_TRUE(holdersOf(line).empty());
}

INSTANTIATE_TEST_SUITE_P(Downloads, LineFault, ::testing::ValuesIn(lineFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kz417::testing

namespace kz417::testing {
namespace {

// ---------------------------------------------------------------------------
// Bad input at the keyboard: whatever bytes the terminal sends (broken UTF-8,
// unknown and cut-short escape sequences, control codes, a paste far longer
// than an answer), the tool keeps running and "quit" still ends it cleanly.

struct GarbageCase {
  const char* name;
  unsigned seed;  // fixed, so that a failure can be replayed
  const char* term;
  const char* ctype;
};

void PrintTo(const GarbageCase& garbage, std::ostream* out) { *out << garbage.name; }

// Terminals whose keys and colours differ, in a UTF-8 and in the C locale.
const GarbageCase garbageCases[] = {
    {"Xterm", 1, "xterm-256color", "C.UTF-8"}, {"XtermCLocale", 2, "xterm-256color", "C"},
    {"LinuxConsole", 3, "linux", "C.UTF-8"},    {"Tmux", 4, "tmux-256color", "C.UTF-8"},
    {"Vt100CLocale", 5, "vt100", "C"},
};

class GarbageTyped : public ::testing::TestWithParam<GarbageCase> {};

TEST_P(GarbageTyped, LeavesTheToolRunningAndQuitEndsItCleanly) {
  DeviceLine line;
  DeviceLine spare;
  SessionOptions options;
  options.arguments = {"--com1", line.path(), "--com2", spare.path()};
  options.term = GetParam().term;
  options.ctype = GetParam().ctype;
  TerminalSession session(options);
  toPortQuestion(session);

  std::uint32_t state = GetParam().seed;
  auto next = [&state] {
    state = state * 1664525U + 1013904223U;
    return static_cast<unsigned char>(state >> 24);
  };
  static const std::string pieces[] = {"\x1b[", "\x1b[1;5", "\x1bO", "\x1b[99~", "\xc3", "\xe2\x82", "\xff\xfe",
                                       "\xf0\x9f\x98\x80", "\x1b\x1b", "\x1b[200~", "\x7f", "\t"};
  std::string garbage;
  while (garbage.size() < 3000) {
    const unsigned char choice = next();
    if (choice < 40) {
      garbage += pieces[choice % std::size(pieces)];
    } else {
      const unsigned char byte = next();
      // Ctrl-C ends the run by design; everything else is fair.
      if (byte != 0x03) garbage.push_back(static_cast<char>(byte));
    }
  }
  for (std::size_t at = 0; at < garbage.size(); at += 200) {
    session.type(garbage.substr(at, 200));
    session.settle(10ms);
  }
  session.settle(300ms);
  ASSERT_TRUE(session.running()) << session.screenDump();

  // Wherever the garbage left it: a lone Esc (after the escape delay) empties
  // the line, and quit ends the run from any question or the break message.
  session.type("\x1b");
  session.settle(200ms);
  answer(session, "quit");
  ASSERT_EQ(session.waitForExit(), 0) << session.screenDump();
  expectTerminalAsFound(session);
  EXPECT_TRUE(holdersOf(line).empty());
  EXPECT_TRUE(holdersOf(spare).empty());
}

INSTANTIATE_TEST_SUITE_P(Terminals, GarbageTyped, ::testing::ValuesIn(garbageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A paste of 1000 characters at the port question: 255 are taken, from
// column 66 of row 4 to column 80 of row 7 (15 + 3 x 80), each one after
// that beeps, and the answer is judged as any other.
TEST(LongPaste, KeepsTo255CharactersAndBeepsForTheRest) {
  DeviceLine line;
  SessionOptions options;
  options.arguments = {"--com1", line.path()};
  TerminalSession session(options);
  toPortQuestion(session);
  const int bellsBefore = session.bellCount();
  session.type(std::string(1000, '7'));
  ScreenState pasted = ScreenState{}.row(4, portPrompt + " " + std::string(15, '7')).row(8, "");
  for (int row = 5; row <= 7; ++row) pasted.row(row, std::string(80, '7'));
  // A beep goes out at once, the echo with the next screen update: wait for both.
  ASSERT_TRUE(session.waitFor([&] {
    return session.bellCount() - bellsBefore == 745 && session.differencesFrom(pasted).empty();
  })) << session.bellCount() - bellsBefore << " beeps\n" << session.differencesFrom(pasted) << session.screenDump();
  session.press(VTERM_KEY_ENTER);
  // Far beyond 1 or 2: asked again.
  ASSERT_TRUE(session.waitFor([&] { return session.rowText(4) == portPrompt && session.rowText(5).empty(); }))
      << session.screenDump();
  answer(session, "quit");
  EXPECT_EQ(session.waitForExit(), 0);
  expectTerminalAsFound(session);
}

}  // namespace
}  // namespace kz417::testing
