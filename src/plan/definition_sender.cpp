// Definitions sent one after another with no one at a keyboard: the same
// line set-up and download as the dialogue's, with no question between.
#include "plan/definition_sender.h"

#include "console/run_ended.h"

#include "download/definition_download.h"
#include "download/download_record.h"
#include "link/download_frame.h"
#include "link/serial_port.h"

namespace kz417 {

std::string sendFailureText(const SendFailure& failure) {
  if (!failure.duringDownload) return linkFaultText(failure.fault);
  return downloadStoppedText(failure.fault) + "\n" + std::string(downloadStoppedMeaning);
}

std::optional<SendFailure> sendDefinitions(Uart& uart, Clock& clock, int portNumber,
                                           const std::vector<SentenceDefinition>& definitions, SendProgress& progress,
                                           DownloadRecord* record) {
  const SerialPort port = serialPortFor(portNumber);
  // Set up once: a second set-up would open the device afresh between two
  // downloads, for nothing.
  if (auto fault = programSerialLine(uart, port)) return SendFailure{*fault, false};
  for (std::size_t index = 0; index < definitions.size(); ++index) {
    const SentenceDefinition& definition = definitions[index];
    if (index > 0) {
      try {
        waitSeconds(clock, static_cast<float>(pauseBetweenDownloads));
      } catch (const RunEnded&) {
        progress.endedBefore(definition, definitions.size() - index - 1);
        throw;
      }
    }
    // Stopped, it is recorded as such.
    std::optional<LinkFault> fault;
    try {
      fault = sendDefinitionDownload(uart, clock, port, definition, record, DownloadWait::LastByteSent,
                                     [&](int frameNumber) { progress.frameSent(definition, frameNumber); });
    } catch (const RunEnded&) {
      progress.downloadEnded(definition);
      throw;
    }
    if (fault) return SendFailure{*fault, true};
    recordSentDownload(record, definition, port.portNumber, OperatorSaid::Nothing);
    progress.downloadSent(definition);
  }
  return std::nullopt;
}

}  // namespace kz417
