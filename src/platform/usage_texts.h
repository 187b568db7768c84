#pragma once

namespace kz417 {

// The parts of the three programs' --help and refusals that differ by
// platform; the Linux and Win32 twins of usage_texts.cpp define them.
extern const char* const com1Help;
extern const char* const com2Help;
// --send's row, its example quoted as this platform's shell quotes.
extern const char* const sendHelp;
// The quote mark of that shell, for a message that quotes what was given:
// --send '11 INBOD 1', or on Windows --send "11 INBOD 1".
extern const char shellQuote;
// The exit statuses and examples that end the usage.
extern const char* const usageEndings;
// kz417-monitor's: what DEVICE is, and the words of its --pty row.
extern const char* const monitorDeviceHelp;
extern const char* const monitorPtyHelp;
// kz417-fields': what SOURCE is.
extern const char* const fieldsSourceHelp;
// The companions' statuses when ended from outside (a signal; on Windows
// Ctrl-C, Ctrl-Break or the window closed), worded to follow the other
// statuses of each usage's paragraph, which is fitted anew around them.
extern const char* const monitorEndedStatus;
extern const char* const fieldsEndedStatus;

}  // namespace kz417
