// The one-shot sending of --send and the listing of --dry-run.
#include "platform/send_command.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <exception>
#include <string>

#include "console/run_ended.h"
#include "link/device_uart.h"
#include "plan/definition_sender.h"
#include "plan/frame_listing.h"
#include "platform/termination.h"
#include "sentence/definition_line.h"
#ifdef _WIN32
#include "platform/win32/com_port_device.h"
#include "platform/win32/com_ports.h"
#include "platform/win32/console_events.h"
#include "platform/win32/performance_clock.h"
#else
#include "platform/monotonic_clock.h"
#include "platform/serial_ports.h"
#include "platform/tty_device.h"
#endif

namespace kz417 {

namespace {

#ifdef _WIN32
using LineClock = PerformanceClock;
using LineDevice = ComPortDevice;
// A console it can draw in: GetFileType would count NUL as a character
// device too.
bool standardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}
#else
using LineClock = MonotonicClock;
using LineDevice = TtyDevice;
bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }
#endif

constexpr const char* programPrefix = "kz417-download: ";

class StandardErrorProgress : public SendProgress {
 public:
  explicit StandardErrorProgress(std::string device) : device_(std::move(device)), terminal_(standardErrorIsTerminal()) {}

  void frameSent(const SentenceDefinition& definition, int frameNumber) override {
    const std::string line = definitionLine(definition) + ": frame " + std::to_string(frameNumber) + " of 10";
    // On a terminal one line counts up; a log gets a line a frame.
    if (terminal_) {
      std::fprintf(stderr, "\r%s", line.c_str());
      lineOpen_ = true;
    } else {
      std::fprintf(stderr, "%s\n", line.c_str());
    }
    std::fflush(stderr);
  }

  void downloadSent(const SentenceDefinition& definition) override {
    endLine();
    std::fprintf(stderr, "%s sent to %s: check that the display shows \"Good\".\n", definitionLine(definition).c_str(),
                 device_.c_str());
    std::fflush(stderr);
  }

  // A message that follows starts on a line of its own.
  void endLine() {
    if (lineOpen_) std::fputc('\n', stderr);
    lineOpen_ = false;
  }

 private:
  std::string device_;
  bool terminal_;
  bool lineOpen_ = false;
};

}  // namespace

int runSendCommand(const std::vector<SentenceDefinition>& definitions, const CommandLine& options,
                   DownloadRecord* record) {
  installTerminationHandlers();
#ifdef _WIN32
  // No question here takes Ctrl-C or Ctrl-Break as a key.
  breakEndsRun();
#endif
  StandardErrorProgress progress(portDevice(options, 1));
  std::optional<SendFailure> failure;
  try {
    LineClock clock;
    LineDevice device(clock);
    DeviceUart uart(device, clock, [&options](int port) { return portDevice(options, port); });
    failure = sendDefinitions(uart, clock, definitions, progress, record);
  } catch (const RunEnded& end) {
    // A signal: the device was let go by the destructors.
    progress.endLine();
    return end.exitStatus;
  } catch (const std::exception& problem) {
    progress.endLine();
    std::fprintf(stderr, "%s%s\n", programPrefix, problem.what());
    return 1;
  }
  if (failure) {
    progress.endLine();
    std::fprintf(stderr, "%s%s\n", programPrefix, sendFailureText(*failure).c_str());
    return 1;
  }
  return 0;
}

int runDryRun(const std::vector<SentenceDefinition>& definitions) {
  for (const SentenceDefinition& definition : definitions) std::fputs(frameListing(definition).c_str(), stdout);
  // A listing cut short (a full disk, a closed pipe) is no listing.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "%scannot write the frames to standard output\n", programPrefix);
  return 1;
}

}  // namespace kz417
