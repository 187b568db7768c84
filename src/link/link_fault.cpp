// Every word the operator reads about a failed serial device.
#include "link/link_fault.h"

#include <cstdio>

#include "console/program_names.h"

namespace kz417 {

namespace {

std::string portName(const LinkFault& fault) {
  return fault.portNumber > 0 ? "COM" + std::to_string(fault.portNumber) : "the port";
}

// With the port not known (0), both options are offered; port 2 gives "--com2".
std::string comOption(const LinkFault& fault) {
  return fault.portNumber > 0 ? "--com" + std::to_string(fault.portNumber) : "--com1 or --com2";
}

std::string listPortsAdvice() { return std::string(listPortsCommand) + " shows the serial devices present."; }

// How to name the right device: by the port's option, or where it was
// named for no port (kz417-monitor's and kz417-fields' own word) another.
std::string nameTheDevice(const LinkFault& fault) {
  if (fault.portNumber == 0) return "name another serial device";
  return "name the serial device with " + comOption(fault) + " DEVICE";
}

// At the port question the command line is behind the operator: the run
// ends and starts again ("Enter QUIT and " before it).
std::string startAgainNaming(const LinkFault& fault, const char* which) {
  return "start again with " + comOption(fault) + " naming " + which + " device; " + listPortsAdvice();
}

// Where a wrong device was named: how to name the right one.
std::string nameAnother(const LinkFault& fault, LinkFaultWording wording) {
  if (wording == LinkFaultWording::AtThePortQuestion) return "Enter QUIT and " + startAgainNaming(fault, "a serial");
  std::string advice = nameTheDevice(fault);
  advice[0] = 'N';
  return advice + "; " + listPortsAdvice();
}

// Where the device is not there: an adapter to plug in, or a wrong name.
std::string plugInOrNameAnother(const LinkFault& fault, LinkFaultWording wording, const char* plugIn) {
  if (wording == LinkFaultWording::AtThePortQuestion)
    return std::string(plugIn) + " and answer again, or enter QUIT and " +
           startAgainNaming(fault, fault.kind == LinkFaultKind::NotNamed ? "a serial" : "another");
  return "Plug the adapter in, or " + nameTheDevice(fault) + "; " + listPortsAdvice();
}

// " (Permission denied)", or nothing when the system gave no reason.
std::string becauseOf(const LinkFault& fault) {
  // The leading blank belongs to the result, so callers append it straight after a word and an
  // empty reason leaves no gap.
  return fault.systemReason.empty() ? "" : " (" + fault.systemReason + ")";
}

// %g drops trailing zeros: 2.0 gives "2 seconds" and 0.5 gives "0.5 seconds".
std::string secondsText(double seconds) {
  if (seconds == 1.0) return "1 second";
  char text[32];
  std::snprintf(text, sizeof text, "%g seconds", seconds);
  return text;
}

// Who may open the device, in the words of both the message and a
// listing's note.
std::string whoMayOpen(const LinkFault& fault) {
  // Each wording here must begin with a small letter from a to z: permissionNote puts it after a
  // colon, and permissionAdvice raises its first letter by arithmetic.
  if (fault.group.empty()) return "only the superuser may open it";
  if (fault.groupNeedsNewLogin)
    return "the user is in the " + fault.group + " group, but this session started before that";
  return "the user needs to be in the " + fault.group + " group";
}

std::string permissionAdvice(const LinkFault& fault, LinkFaultWording wording) {
  std::string advice = whoMayOpen(fault);
  advice[0] = static_cast<char>(advice[0] - 'a' + 'A');
  if (fault.group.empty() && fault.portNumber == 0) return advice + ": give the device to a group such as dialout.";
  if (fault.group.empty() && wording == LinkFaultWording::AtThePortQuestion)
    return advice + ": give the device to a group such as dialout and answer again, or enter QUIT and " +
           startAgainNaming(fault, "another");
  if (fault.group.empty())
    return advice + ": give the device to a group such as dialout, or name another with " + comOption(fault) +
           " DEVICE.";
  if (fault.groupNeedsNewLogin) return advice + ": log out and in again.";
  return advice + ": sudo usermod -aG " + fault.group + " \"$USER\", then log out and in again.";
}

struct Words {
  // Set this for each text that opens with a device or port name; otherwise linkFaultText could
  // turn "COM3" into "cOM3" in the middle of a sentence.
  bool startsWithDevice;  // the device's own name comes first and keeps its letters
  std::string text;
};

Words wordsFor(const LinkFault& fault, LinkFaultWording wording) {
  const std::string& device = fault.device;
  const std::string stopped = "The serial device " + device + " stopped taking data";
  switch (fault.kind) {
    case LinkFaultKind::NotNamed:  // named by no option, and none present
      return {false, "No serial device was found for " + portName(fault) + ". " +
                            plugInOrNameAnother(fault, wording, "Plug the adapter in")};
    case LinkFaultKind::DeviceMissing:
      return {true, device + " is not there" + becauseOf(fault) + ". " +
                           plugInOrNameAnother(fault, wording, "Plug the adapter back in")};
    case LinkFaultKind::NoPermission:
      return {false, "Cannot open " + device + becauseOf(fault) + ". " + permissionAdvice(fault, wording)};
    case LinkFaultKind::InUse:
      return {true, device + " is in use by another program. End that program, or choose another port."};
    case LinkFaultKind::NotSerialDevice:
      return {true, device + " is not a serial device. " + nameAnother(fault, wording)};
    case LinkFaultKind::OwnTerminal:
      return {true, device + " is the terminal this program runs in, not a serial device. " + nameAnother(fault, wording)};
    case LinkFaultKind::CannotOpen:
      return {false, "Cannot open " + device + becauseOf(fault) + "."};
    case LinkFaultKind::SettingsRefused:
      return {true, device + " did not take the line settings (4800 baud, 8 data bits, no parity, 1 stop bit, "
                             "no flow control)" + becauseOf(fault) + "."};
    case LinkFaultKind::StoppedTakingData:
      return {false, stopped + " (nothing was sent for " + secondsText(fault.stalledSeconds) +
                         "). Check the adapter and its cable."};
    case LinkFaultKind::Unplugged:
      return {false, stopped + (fault.systemReason.empty() ? " (it hung up)" : becauseOf(fault)) +
                         ": it was unplugged or went away. Plug it in again."};
    case LinkFaultKind::DeviceFailed:
      return {false, stopped + becauseOf(fault) + "."};
    case LinkFaultKind::NotSetUp:
      if (fault.portNumber > 0) return {true, portName(fault) + " has not been set up."};
      return {false, "The port has not been set up."};
  }
  return {false, stopped + "."};
}

}  // namespace

std::string linkFaultText(const LinkFault& fault, LinkFaultWording wording) {
  Words words = wordsFor(fault, wording);
  const char first = words.text.empty() ? '\0' : words.text[0];
  if (wording == LinkFaultWording::ContinuingASentence && !words.startsWithDevice && first >= 'A' && first <= 'Z')
    words.text[0] = static_cast<char>(first - 'A' + 'a');
  return words.text;
}

// Reads just the group and the login flag; the kind is not checked, so the caller must pass a
// NoPermission fault.
std::string permissionNote(const LinkFault& fault) { return "not allowed: " + whoMayOpen(fault); }

std::string startUpRefusal(const LinkFault& fault) {
  return std::string(downloadProgramName) + " cannot use " + comOption(fault) + ": " +
         linkFaultText(fault, LinkFaultWording::ContinuingASentence);
}

}  // namespace kz417
