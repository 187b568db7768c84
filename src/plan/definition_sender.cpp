// Definitions sent one after another with no one at a keyboard: the same
// line set-up and download as the dialogue's, with no question between.
#include "plan/definition_sender.h"

#include "console/run_ended.h"
#include "dialogue/download_dialogue.h"
#include "link/download_frame.h"
#include "link/serial_port.h"
#include "link/uart.h"
#include "download/download_record.h"

namespace kz417 {

namespace {

constexpr int sendingPort = 1;

// A line status read returns once the device has sent everything handed to
// it, or it fails: the run may end as soon as this says so.
std::optional<LinkFault> waitUntilSent(Uart& uart, const SerialPort& port) {
  while ((uart.readRegister(port.lineStatusAddress) & transmitHoldingEmpty) == 0) {
    if (auto fault = uart.fault()) return fault;
  }
  return uart.fault();
}

}  // namespace

std::string sendFailureText(const SendFailure& failure) {
  if (!failure.duringDownload) return linkFaultText(failure.fault);
  return downloadStoppedText(failure.fault) + "\n" + std::string(downloadStoppedMeaning);
}

std::optional<SendFailure> sendDefinitions(Uart& uart, Clock& clock, const std::vector<SentenceDefinition>& definitions,
                                           SendProgress& progress, DownloadRecord* record) {
  const SerialPort port = serialPortFor(sendingPort);
  // Set up once: a second set-up would open the device afresh between two
  // downloads, for nothing.
  if (auto fault = programSerialLine(uart, port)) return SendFailure{*fault, false};
  bool first = true;
  for (const SentenceDefinition& definition : definitions) {
    if (!first) waitSeconds(clock, static_cast<float>(pauseBetweenDownloads));
    first = false;
    const Payload payload = buildPayload(definition);
    std::optional<LinkFault> fault;
    try {
      fault = sendDownloadFrames(uart, clock, port, definition.slotCharacter, definition.slotTerm, payload,
                                 [&](int frameNumber) { progress.frameSent(definition, frameNumber); });
      if (!fault) fault = waitUntilSent(uart, port);
    } catch (const RunEnded&) {
      if (record) record->recordDownload(definition, sendingPort, {DownloadOutcome::Kind::Stopped, endedDuringDownload});
      throw;
    }
    if (fault) {
      if (record)
        record->recordDownload(definition, sendingPort,
                               {DownloadOutcome::Kind::Stopped, linkFaultText(*fault, LinkFaultWording::ContinuingASentence)});
      return SendFailure{*fault, true};
    }
    if (record) record->recordDownload(definition, sendingPort, {DownloadOutcome::Kind::SentNotConfirmed, {}});
    progress.downloadSent(definition);
  }
  return std::nullopt;
}

}  // namespace kz417
