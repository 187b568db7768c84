#pragma once

#include <string>
#include <utility>

namespace kz417 {

// What went wrong with the serial device behind a COM port. Each platform's
// device maps its own errors to these kinds; the words for them are made in
// one place, linkFaultText.
enum class LinkFaultKind {
  NotNamed,           // no device named for the port, and none found
  DeviceMissing,      // the named device is not there
  NoPermission,       // the user may not open it
  InUse,              // another program has it
  NotSerialDevice,    // a file, a directory, /dev/null, ...
  OwnTerminal,        // the terminal the program runs in
  CannotOpen,         // any other reason it cannot be opened
  SettingsRefused,    // it did not take the line settings (or the modem lines)
  StoppedTakingData,  // nothing left for longer than a byte may take
  Unplugged,          // it went away: hung up, unplugged, an I/O error
  DeviceFailed,       // any other error while writing to it
  NotSetUp,           // a byte for a port that has not been set up
};

// A serial device that failed: the kind, the device and the system's error.
struct LinkFault {
  LinkFault() = default;
  LinkFault(LinkFaultKind kind, std::string device, int portNumber = 0, int systemError = 0,
            std::string systemReason = {})
      : kind(kind),
        device(std::move(device)),
        portNumber(portNumber),
        systemError(systemError),
        systemReason(std::move(systemReason)) {}

  LinkFaultKind kind = LinkFaultKind::DeviceFailed;
  std::string device;        // as named for the port ("/dev/ttyUSB0", "COM3")
  int portNumber = 0;        // the COM port it is named for; 0 when not known
  int systemError = 0;       // errno on Linux, the Win32 error code on Windows; 0 when none
  std::string systemReason;  // the platform's words for systemError; empty when none
  // NoPermission: the group that may open the device, empty when only the
  // superuser may; and whether the user is listed in it but the running
  // session was started before that, so it is not yet in it.
  std::string group;
  bool groupNeedsNewLogin = false;
  double stalledSeconds = 0;  // StoppedTakingData: how long nothing was sent

  bool operator==(const LinkFault&) const = default;
};

enum class LinkFaultWording {
  Sentence,             // begins with a capital letter
  ContinuingASentence,  // after "Download stopped: ", begins small where it begins with a word of ours
  // Under the COM port question: a sentence whose advice is what to do now,
  // answer again or end the run and start it naming another device, not
  // an option to give.
  AtThePortQuestion,
};

// The command the advice names for listing the serial devices present, as
// the operator types it in this platform's shell from the program's folder.
// Each platform's usage texts (platform/*/usage_texts.cpp) define it.
extern const char* const listPortsCommand;

// The fault in plain words for the operator: the device, the cause and what
// to do. May hold line ends; UTF-8 free, so the CP437 screen shows it as is.
std::string linkFaultText(const LinkFault& fault, LinkFaultWording wording = LinkFaultWording::Sentence);

// A NoPermission fault as a short note after a device's name in a listing:
// "not allowed: the user needs to be in the dialout group", in the words of
// the whole message.
std::string permissionNote(const LinkFault& fault);

// A device named on the command line that cannot be used, as the message
// the program ends with before it draws anything: "kz417-download cannot use
// --com1: " and the words above (the option, so that the dialogue's COM1 is
// not taken for the system's name of the device).
std::string startUpRefusal(const LinkFault& fault);

}  // namespace kz417
