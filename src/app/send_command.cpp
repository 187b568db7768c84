// The one-shot sending of --send and the listing of --dry-run.
#include "app/send_command.h"

#include <cstdio>
#include <exception>
#include <string>

#include "app/standard_error.h"
#include "console/program_names.h"
#include "console/run_ended.h"
#include "download/definition_download.h"
#include "link/device_uart.h"
#include "link/download_frame.h"
#include "plan/definition_sender.h"
#include "plan/frame_listing.h"
#include "platform/serial_ports.h"
#include "platform/termination.h"
#include "sentence/definition_line.h"

namespace kz417 {

namespace {

const std::string programPrefix = std::string(downloadProgramName) + ": ";

class StandardErrorProgress : public SendProgress {
 public:
  StandardErrorProgress(std::string port, bool terminal) : port_(std::move(port)), terminal_(terminal) {}

  void frameSent(const SentenceDefinition& definition, int frameNumber) override {
    const std::string line = definitionLine(definition) + ": frame " + std::to_string(frameNumber) + " of " + std::to_string(framesPerDownload);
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
    tellOnStandardError(definitionLine(definition) + " sent to " + port_ +
                        ": check that the display shows \"Good\".");
  }

  // A script's log says why the send ended, in the record's words, where
  // otherwise it would end at a frame's count.
  void downloadEnded(const SentenceDefinition& /*definition*/) override {
    endLine();
    tellOnStandardError(programPrefix + downloadStoppedText(endedOutcome()));
  }

  // Between two downloads nothing was cut short: the log names what the
  // display did not get.
  void endedBefore(const SentenceDefinition& next, std::size_t later) override {
    endLine();
    const std::string unsent =
        later == 0 ? definitionLine(next) + " was sent"
                   : definitionLine(next) + " and the " + std::to_string(later) +
                         (later == 1 ? " definition" : " definitions") + " after it were sent";
    tellOnStandardError(programPrefix + "ended before " + unsent);
  }

  // A message that follows starts on a line of its own.
  void endLine() {
    if (lineOpen_) std::fputc('\n', stderr);
    lineOpen_ = false;
  }

 private:
  std::string port_;  // "COM2 (/dev/ttyUSB0)"
  bool terminal_;
  bool lineOpen_ = false;
};

}  // namespace

int runSendCommand(const std::vector<SentenceDefinition>& definitions, const CommandLine& options,
                   DownloadRecord* record, const ToolPlatform& platform) {
  installTerminationHandlers();
  // No question here takes Ctrl-C or Ctrl-Break as a key.
  breakEndsRun();
  const int port = sendPort(options);
  StandardErrorProgress progress(portAndDevice(options, port), platform.standardErrorIsTerminal());
  std::optional<SendFailure> failure;
  try {
    const SendLine line = platform.openLine();
    DeviceUart uart(*line.device, *line.clock, [&options](int port) { return portDevice(options, port); });
    failure = sendDefinitions(uart, *line.clock, port, definitions, progress, record);
  } catch (const RunEnded& end) {
    // A signal: the device was let go by the destructors.
    progress.endLine();
    return end.exitStatus;
  } catch (const std::exception& problem) {
    progress.endLine();
    tellOnStandardError(programPrefix + problem.what());
    return 1;
  }
  if (failure) {
    progress.endLine();
    tellOnStandardError(programPrefix + sendFailureText(*failure));
    return 1;
  }
  return 0;
}

int runDryRun(const std::vector<SentenceDefinition>& definitions) {
  for (const SentenceDefinition& definition : definitions) std::fputs(frameListing(definition).c_str(), stdout);
  // A listing cut short (a full disk, a closed pipe) is no listing.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) {
    // For the person, not for what reads the listing.
    const std::size_t count = definitions.size();
    tellOnStandardError(programPrefix + std::to_string(count) + (count == 1 ? " definition" : " definitions") +
                            " listed; nothing was sent.");
    return 0;
  }
  tellOnStandardError(programPrefix + "cannot write the frames to standard output");
  return 1;
}

}  // namespace kz417
