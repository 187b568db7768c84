// The words for each kind of link fault: the one table the operator reads.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "link/link_fault.h"

namespace kz417 {
namespace {

// An empty group stands for a device only the superuser may open. With a group, needsNewLogin
// tells a user who is already a member, but whose session is older than that, from one who still
// has to be added.
LinkFault withGroup(std::string group, bool needsNewLogin) {
  LinkFault fault(LinkFaultKind::NoPermission, "/dev/ttyUSB0", 1, 13, "Permission denied");
  fault.group = std::move(group);
  fault.groupNeedsNewLogin = needsNewLogin;
  return fault;
}

// Carries no system error, so the message gives the stall time as its cause: 1.0 reads "1 second"
// and 0.25 reads "0.25 seconds".
LinkFault stalledFor(double seconds) {
  LinkFault fault(LinkFaultKind::StoppedTakingData, "/dev/ttyUSB0", 1);
  fault.stalledSeconds = seconds;
  return fault;
}

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct WordsCase {
  const char* name;
  LinkFault fault;
  std::string sentence;
};

// The platform's own command, as its shell starts it (PowerShell starts a
// program of the current folder only as .\name): the wine run of these
// cases reads the Windows one.
const std::string listPorts = std::string(listPortsCommand) + " shows the serial devices present.";

// The sentences are compared whole, so any change of wording must be made here too. The rows use
// listPorts while they are built, and objects in one source file are initialised in the order they
// are defined, so it must stay above this table.
const WordsCase wordsCases[] = {
    {"NotNamed", LinkFault(LinkFaultKind::NotNamed, "", 2),
     "No serial device was found for COM2. Plug the adapter in, or name the serial device with --com2 DEVICE; " +
         listPorts},
    {"DeviceMissing", LinkFault(LinkFaultKind::DeviceMissing, "/dev/ttyUSB7", 1, 2, "No such file or directory"),
     "/dev/ttyUSB7 is not there (No such file or directory). Plug the adapter in, or name the serial device with "
     "--com1 DEVICE; " + listPorts},
    {"NoPermissionNotInTheGroup", withGroup("dialout", false),
     "Cannot open /dev/ttyUSB0 (Permission denied). The user needs to be in the dialout group: sudo usermod -aG "
     "dialout \"$USER\", then log out and in again."},
    {"NoPermissionGroupNotYetInTheSession", withGroup("uucp", true),
     "Cannot open /dev/ttyUSB0 (Permission denied). The user is in the uucp group, but this session started before "
     "that: log out and in again."},
    {"NoPermissionOnlyTheSuperuser", withGroup("", false),
     "Cannot open /dev/ttyUSB0 (Permission denied). Only the superuser may open it: give the device to a group such "
     "as dialout, or name another with --com1 DEVICE."},
    // kz417-monitor and kz417-fields read a device named by no COM port.
    {"NoPermissionOnlyTheSuperuserNoPort",
     [] {
       // The port number is a field set after construction, hence the function called on the spot.
       // Port 0 means no COM port, and the advice then leaves out the --com1 option, which would
       // mean nothing there.
       LinkFault fault = withGroup("", false);
       fault.portNumber = 0;
       return fault;
     }(),
     "Cannot open /dev/ttyUSB0 (Permission denied). Only the superuser may open it: give the device to a group such "
     "as dialout."},
    {"DeviceMissingNoPort", LinkFault(LinkFaultKind::DeviceMissing, "/dev/ttyUSB1"),
     "/dev/ttyUSB1 is not there. Plug the adapter in, or name another serial device; " + listPorts},
    {"NotSerialDeviceNoPort", LinkFault(LinkFaultKind::NotSerialDevice, "/dev/null"),
     "/dev/null is not a serial device. Name another serial device; " + listPorts},
    {"InUse", LinkFault(LinkFaultKind::InUse, "/dev/ttyS1", 2),
     "/dev/ttyS1 is in use by another program. End that program, or choose another port."},
    {"NotSerialDevice", LinkFault(LinkFaultKind::NotSerialDevice, "/dev/null", 1),
     "/dev/null is not a serial device. Name the serial device with --com1 DEVICE; " + listPorts},
    {"OwnTerminal", LinkFault(LinkFaultKind::OwnTerminal, "/dev/tty", 1),
     "/dev/tty is the terminal this program runs in, not a serial device. Name the serial device with --com1 "
     "DEVICE; " + listPorts},
    {"CannotOpen", LinkFault(LinkFaultKind::CannotOpen, "/dev/ttyS0", 1, 24, "Too many open files"),
     "Cannot open /dev/ttyS0 (Too many open files)."},
    {"SettingsRefused", LinkFault(LinkFaultKind::SettingsRefused, "/dev/ttyUSB0", 1),
     "/dev/ttyUSB0 did not take the line settings (4800 baud, 8 data bits, no parity, 1 stop bit, no flow "
     "control)."},
    {"StoppedTakingDataForOneSecond", stalledFor(1.0),
     "The serial device /dev/ttyUSB0 stopped taking data (nothing was sent for 1 second). Check the adapter and its "
     "cable."},
    {"StoppedTakingDataForAQuarter", stalledFor(0.25),
     "The serial device /dev/ttyUSB0 stopped taking data (nothing was sent for 0.25 seconds). Check the adapter and "
     "its cable."},
    {"UnpluggedWithAReason", LinkFault(LinkFaultKind::Unplugged, "/dev/ttyUSB0", 1, 5, "Input/output error"),
     "The serial device /dev/ttyUSB0 stopped taking data (Input/output error): it was unplugged or went away. Plug "
     "it in again."},
    {"UnpluggedHungUp", LinkFault(LinkFaultKind::Unplugged, "/dev/ttyUSB0", 1),
     "The serial device /dev/ttyUSB0 stopped taking data (it hung up): it was unplugged or went away. Plug it in "
     "again."},
    {"DeviceFailed", LinkFault(LinkFaultKind::DeviceFailed, "COM3", 1, 31, "A device attached is not functioning"),
     "The serial device COM3 stopped taking data (A device attached is not functioning)."},
    {"NotSetUp", LinkFault(LinkFaultKind::NotSetUp, "/dev/ttyS1", 2), "COM2 has not been set up."},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WordsCase. Without it a failing case would be shown as a dump of the struct's bytes instead of
// its name.
void PrintTo(const WordsCase& words, std::ostream* out) { *out << words.name; }

class LinkFaultWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(LinkFaultWords, SayTheDeviceTheCauseAndWhatToDo) {
  EXPECT_EQ(linkFaultText(GetParam().fault), GetParam().sentence);
}

// The prefix makes this suite Kinds/LinkFaultWords, which keeps it apart from the plain TEST cases
// below under LinkFaultWords. GoogleTest does not allow both sorts in one suite. The last argument
// names each case after its row instead of a number.
INSTANTIATE_TEST_SUITE_P(Kinds, LinkFaultWords, ::testing::ValuesIn(wordsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A listing's note says what the whole message says, in the same words.
TEST(LinkFaultWords, APermissionNoteIsTheMessagesOwnWords) {
  // One row for each of the three permission outcomes that withGroup can build: to be added to the
  // group, already added but in an older session, and superuser only.
  const struct {
    LinkFault fault;
    std::string note;
  } cases[] = {
      {withGroup("dialout", false), "not allowed: the user needs to be in the dialout group"},
      {withGroup("uucp", true), "not allowed: the user is in the uucp group, but this session started before that"},
      {withGroup("", false), "not allowed: only the superuser may open it"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(permissionNote(c.fault), c.note);
    // In the message they begin a sentence of their own.
    std::string words = c.note.substr(std::string("not allowed: ").size());
    // Raises the first letter by plain ASCII arithmetic, "t" to "T" or "o" to "O". This works only
    // while each note goes on with a small letter after its prefix.
    words[0] = static_cast<char>(words[0] - 'a' + 'A');
    // The ". " before and the ":" after pin the words to one complete statement: it must open a
    // sentence and run unbroken up to the advice. A note that had lost or gained a word at either
    // end would not be found.
    EXPECT_NE(linkFaultText(c.fault).find(". " + words + ":"), std::string::npos) << words;
  }
}

// After "Download stopped: " the words go on in small letters, but a
// device's own name keeps its letters.
TEST(LinkFaultWords, ContinuingASentenceBeginsSmallSaveForADeviceName) {
  constexpr auto continuing = LinkFaultWording::ContinuingASentence;
  // Each substr length is that of the expected beginning, here 18 characters with the closing
  // space, so only the opening is compared and the rest may change freely.
  EXPECT_EQ(linkFaultText(stalledFor(1.0), continuing).substr(0, 18), "the serial device ");
  EXPECT_EQ(linkFaultText(withGroup("dialout", false), continuing).substr(0, 12), "cannot open ");
  EXPECT_EQ(linkFaultText(LinkFault(LinkFaultKind::InUse, "COM3", 1), continuing).substr(0, 5), "COM3 ");
  // This fault is worded by its port number, not its device, so port 2 gives "COM2" although the
  // device is COM3. The port's name keeps its capitals as well.
  EXPECT_EQ(linkFaultText(LinkFault(LinkFaultKind::NotSetUp, "COM3", 2), continuing).substr(0, 5), "COM2 ");
}

// Under the port question the command line is behind the operator: the
// advice is what to do now, answer again or end the run and start it
// naming another device.
TEST(LinkFaultWords, AtThePortQuestionTheAdviceIsWhatToDoNow) {
  // Each fault here is also in wordsCases or differs from a row there only in its device or port.
  // Setting the two side by side shows which part of the sentence the wording changes: the advice,
  // not the statement of the cause.
  const struct {
    LinkFault fault;
    std::string sentence;
  } cases[] = {
      {LinkFault(LinkFaultKind::DeviceMissing, "/dev/ttyUSB0", 1, 2, "No such file or directory"),
       "/dev/ttyUSB0 is not there (No such file or directory). Plug the adapter back in and answer again, or enter "
       "QUIT and start again with --com1 naming another device; " + listPorts},
      {LinkFault(LinkFaultKind::NotNamed, "", 2),
       "No serial device was found for COM2. Plug the adapter in and answer again, or enter QUIT and start again "
       "with --com2 naming a serial device; " + listPorts},
      {LinkFault(LinkFaultKind::NotSerialDevice, "/dev/null", 1),
       "/dev/null is not a serial device. Enter QUIT and start again with --com1 naming a serial device; " +
           listPorts},
      {withGroup("", false),
       "Cannot open /dev/ttyUSB0 (Permission denied). Only the superuser may open it: give the device to a group "
       "such as dialout and answer again, or enter QUIT and start again with --com1 naming another device; " +
           listPorts},
      // Already words for now.
      {LinkFault(LinkFaultKind::InUse, "/dev/ttyS1", 2),
       "/dev/ttyS1 is in use by another program. End that program, or choose another port."},
  };
  for (const auto& c : cases) EXPECT_EQ(linkFaultText(c.fault, LinkFaultWording::AtThePortQuestion), c.sentence);
}

// At start the option stands first, so that the dialogue's COM1 is not
// taken for the system's COM9.
TEST(LinkFaultWords, AStartUpRefusalNamesTheOptionNotTheDialoguesPort) {
  // The two names differ on purpose: port 1 is COM1 in the dialogue, while the system's device is
  // COM9. The refusal must tie the fault to --com1 and still name COM9 as what is missing.
  const LinkFault missing(LinkFaultKind::DeviceMissing, "COM9", 1, 2, "The system cannot find the file specified.");
  EXPECT_EQ(startUpRefusal(missing),
            "kz417-download cannot use --com1: COM9 is not there (The system cannot find the file specified.). Plug "
            "the adapter in, or name the serial device with --com1 DEVICE; " + listPorts);
}

}  // namespace
}  // namespace kz417
