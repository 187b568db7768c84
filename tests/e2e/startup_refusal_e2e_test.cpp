// What stops the tool before it draws anything: exit status 1 and a message
// on standard error that says what is wrong and what to do, in lines that
// fit the terminal (broken between words), with nothing drawn and the
// terminal as it was. One row per cause; a row arranges what it needs and
// keeps it alive (a held device, a scratch file) while the tool starts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/device_line.h"
#include "e2e/run_steps.h"
#include "e2e/terminal_session.h"
#include "support/message_text.h"

namespace kz417::testing {
namespace {

const std::string sizeClause = "at least 80 columns by 25 rows";

struct StartupRefusal {
  std::string name;
  // Sets the session up; what it answers lives until the tool has ended.
  std::function<std::shared_ptr<void>(SessionOptions&)> arrange;
  std::vector<std::string> saying;  // each of these is in the message, read across its line breaks
  bool sizeIsTheProblem = false;    // only then does the size clause appear
  // The widest line: within 79 columns, so that no console wraps it, or
  // within what a terminal too narrow for the screens shows.
  std::size_t widest = 79;
};

std::function<std::shared_ptr<void>(SessionOptions&)> withTerm(std::string term) {
  return [term](SessionOptions& options) {
    options.term = term;
    return std::shared_ptr<void>();
  };
}

std::function<std::shared_ptr<void>(SessionOptions&)> withSize(int columns, int rows) {
  return [columns, rows](SessionOptions& options) {
    options.columns = columns;
    options.rows = rows;
    return std::shared_ptr<void>();
  };
}

const std::string termAdvice = "Start it with TERM=xterm-256color in front of the command.";

const StartupRefusal terminalRefusals[] = {
    {"TermDumb", withTerm("dumb"), {"'dumb' (TERM) cannot move the cursor", "TERM=xterm-256color"}},
    {"TermUnset", withTerm(""), {"TERM is not set", termAdvice}},
    {"TermUnknown", withTerm("no-such-terminal"), {"'no-such-terminal' (TERM) is not known here", termAdvice}},
    {"OneColumnShort", withSize(79, 25), {sizeClause, "this one has 79 columns by 25 rows", "Enlarge"}, true, 40},
    {"OneRowShort", withSize(80, 24), {sizeClause, "this one has 80 columns by 24 rows"}, true, 40},
    {"FarTooSmall", withSize(40, 10), {sizeClause, "this one has 40 columns by 10 rows"}, true, 40},
    {"NoControllingTerminal",
     [](SessionOptions& options) {
       options.noControllingTerminal = true;
       return std::shared_ptr<void>();
     },
     {"has no terminal. Start it in a terminal window"}},
};

class StartupRefusalTest : public ::testing::TestWithParam<StartupRefusal> {};

TEST_P(StartupRefusalTest, EndsWithStatus1AndAMessageSayingWhatIsWrongInLinesThatFit) {
  const StartupRefusal& refusal = GetParam();
  SessionOptions options;
  options.stderrToPipe = true;
  const std::shared_ptr<void> kept = refusal.arrange(options);
  if (IsSkipped()) return;  // the row needs what this machine cannot give
  TerminalSession session(options);
  EXPECT_EQ(session.waitForExit(), 1);
  const std::string message = session.stderrText();
  EXPECT_EQ(message.rfind("kz417-download ", 0), 0u) << message;
  ASSERT_FALSE(message.empty());
  EXPECT_EQ(message.back(), '\n') << message;
  std::istringstream lines(message);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), refusal.widest) << line;
    EXPECT_FALSE(line.empty() || line.back() == ' ') << "a line broken between words: '" << line << "'";
  }
  const std::string text = readAcross(message);
  for (const std::string& words : refusal.saying) EXPECT_NE(text.find(words), std::string::npos) << message;
  EXPECT_EQ(text.find(sizeClause) != std::string::npos, refusal.sizeIsTheProblem) << message;
  EXPECT_EQ(session.output(), "") << "nothing is drawn";
  expectTerminalAsFound(session);
}

INSTANTIATE_TEST_SUITE_P(Terminal, StartupRefusalTest, ::testing::ValuesIn(terminalRefusals),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// A device named with --com1 or --com2 that cannot be used: the message
// names the port, the device, the cause and what to do.

// What a device row keeps alive while the tool starts.
struct DeviceArrangement {
  TempDirectory directory;
  std::optional<DeviceLine> line;
  std::optional<UnprivilegedRun> unprivileged;
  std::unique_ptr<TerminalSession> firstCopy;
  int held = -1;
  std::string group;  // a throwaway group, removed at the end
  ~DeviceArrangement() {
    if (held >= 0) close(held);
    if (firstCopy) {
      firstCopy->sendSignal(SIGTERM);
      firstCopy->waitForExit();
    }
    if (!group.empty()) std::system(("groupdel " + group + " 2>/dev/null").c_str());
  }
};

// Starts the tool with these arguments, as the user nobody when asked (and
// skips the row where that cannot be done).
void startWith(SessionOptions& options, DeviceArrangement& kept, std::vector<std::string> arguments,
               bool unprivileged = false) {
  if (!unprivileged) {
    options.arguments = std::move(arguments);
    return;
  }
  kept.unprivileged.emplace();
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the tool as another user";
  if (const auto& why = kept.unprivileged->unavailable()) GTEST_SKIP() << *why;
  const SessionOptions made = kept.unprivileged->options(arguments);
  options.program = made.program;
  options.arguments = made.arguments;
}

using DeviceRow = std::function<void(SessionOptions&, DeviceArrangement&)>;

std::function<std::shared_ptr<void>(SessionOptions&)> withDevice(DeviceRow row) {
  return [row](SessionOptions& options) {
    auto kept = std::make_shared<DeviceArrangement>();
    row(options, *kept);
    return std::shared_ptr<void>(kept);
  };
}

// The device's line, given to a group and opened to it alone.
void giveToGroup(DeviceArrangement& kept, const std::string& group) {
  const struct group* entry = getgrnam(group.c_str());
  ASSERT_NE(entry, nullptr) << "no group " << group;
  ASSERT_EQ(chown(kept.line->path().c_str(), 0, entry->gr_gid), 0);
  ASSERT_EQ(chmod(kept.line->path().c_str(), 0660), 0);
}

const std::string listPorts = "kz417-download --list-ports shows the serial devices present.";

const StartupRefusal deviceRefusals[] = {
    {"DeviceMissing",
     withDevice([](SessionOptions& options, DeviceArrangement& kept) {
       startWith(options, kept, {"--com1", kept.directory.path() + "/ttyUSB7"});
     }),
     {"kz417-download cannot use --com1: ", "/ttyUSB7 is not there (No such file or directory).",
      "Plug the adapter in, or name the serial device with --com1 DEVICE;", listPorts}},
    {"DanglingByIdLink",
     withDevice([](SessionOptions& options, DeviceArrangement& kept) {
       const std::string link = kept.directory.path() + "/usb-Adapter_Serial_A1B2-if00-port0";
       std::filesystem::create_symlink(kept.directory.path() + "/ttyUSB9", link);
       startWith(options, kept, {"--com2", link});
     }),
     {"cannot use --com2: ", "/usb-Adapter_Serial_A1B2-if00-port0 is not there", "--com2 DEVICE"}},
    {"RegularFile",
     withDevice([](SessionOptions& options, DeviceArrangement& kept) {
       const std::string file = kept.directory.path() + "/capture";
       std::ofstream(file) << "not a device\n";
       startWith(options, kept, {"--com1", file});
     }),
     {"cannot use --com1: ", "/capture is not a serial device.", listPorts}},
    {"Directory",
     withDevice([](SessionOptions& options, DeviceArrangement& kept) {
       startWith(options, kept, {"--com1", kept.directory.path()});
     }),
     {"cannot use --com1: ", " is not a serial device."}},
    {"DevNull",
     withDevice([](SessionOptions& options, DeviceArrangement& kept) {
       startWith(options, kept, {"--com2", "/dev/null"});
     }),
     {"cannot use --com2: /dev/null is not a serial device. Name the serial device with --com2 DEVICE"}},
    {"TheToolsOwnTerminal",
     withDevice([](SessionOptions& options, DeviceArrangement& kept) {
       startWith(options, kept, {"--com1", "/dev/tty"});
     }),
     {"cannot use --com1: /dev/tty is the terminal this program runs in, not a serial device."}},
    {"BusyDevice",
     withDevice([](SessionOptions& options, DeviceArrangement& kept) {
       kept.line.emplace();
       kept.held = open(kept.line->path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
       ASSERT_EQ(flock(kept.held, LOCK_EX | LOCK_NB), 0);
       startWith(options, kept, {"--com1", kept.line->path()});
     }),
     {" is in use by another program. End that program, or choose another port."}},
    {"SecondCopyOfTheTool",
     withDevice([](SessionOptions& options, DeviceArrangement& kept) {
       kept.line.emplace();
       SessionOptions first;
       first.arguments = {"--com1", kept.line->path()};
       kept.firstCopy = std::make_unique<TerminalSession>(first);
       toPortQuestion(*kept.firstCopy);
       answer(*kept.firstCopy, "1");
       ASSERT_TRUE(kept.firstCopy->waitForText(5, slotPrompt)) << kept.firstCopy->screenDump();
       startWith(options, kept, {"--com1", kept.line->path()});
     }),
     {"cannot use --com1: ", " is in use by another program."}},
    // Taken for exclusive use (TIOCEXCL), which only root passes.
    {"InExclusiveUse",
     withDevice([](SessionOptions& options, DeviceArrangement& kept) {
       kept.line.emplace();
       startWith(options, kept, {"--com1", kept.line->path()}, true);
       kept.unprivileged->grantDevice(kept.line->path());
       ASSERT_EQ(ioctl(kept.line->slave(), TIOCEXCL), 0);
     }),
     {" is in use by another program."}},
    {"ADeviceOfAGroupTheUserIsNotIn",
     withDevice([](SessionOptions& options, DeviceArrangement& kept) {
       kept.line.emplace();
       startWith(options, kept, {"--com1", kept.line->path()}, true);
       giveToGroup(kept, "dialout");
     }),
     {"cannot use --com1: cannot open /dev/pts/", " (Permission denied). The user needs to be in the dialout group: "
      "sudo usermod -aG dialout \"$USER\", then log out and in again."}},
    {"ADeviceOnlyTheSuperuserMayOpen",
     withDevice([](SessionOptions& options, DeviceArrangement& kept) {
       kept.line.emplace();
       startWith(options, kept, {"--com1", kept.line->path()}, true);
       ASSERT_EQ(chmod(kept.line->path().c_str(), 0600), 0);
     }),
     {"(Permission denied). Only the superuser may open it"}},
    // Listed in the group, but the session (setpriv --clear-groups) was
    // started before: as after usermod -aG without logging in again.
    {"AGroupTheSessionIsNotYetIn",
     withDevice([](SessionOptions& options, DeviceArrangement& kept) {
       kept.line.emplace();
       startWith(options, kept, {"--com1", kept.line->path()}, true);
       if (access("/usr/sbin/groupadd", X_OK) != 0) GTEST_SKIP() << "no groupadd to make a throwaway group";
       const std::string group = "kz417t" + std::to_string(getpid());
       ASSERT_EQ(std::system(("groupadd -U nobody " + group + " 2>/dev/null || "
                              "(groupadd " + group + " && gpasswd -a nobody " + group + " >/dev/null)").c_str()),
                 0);
       kept.group = group;
       giveToGroup(kept, group);
     }),
     {"(Permission denied). The user is in the kz417t", " group, but this session started before that: log out "
      "and in again."}},
};

INSTANTIATE_TEST_SUITE_P(Devices, StartupRefusalTest, ::testing::ValuesIn(deviceRefusals),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kz417::testing
