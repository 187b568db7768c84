/*
 * Sends one definition's frames over the serial port and reports to the record how that went. A
 * download that fails or is cut short is recorded during sending; one that goes out whole is not,
 * so the caller must then call recordSentDownload. Both paths skip a null record.
 */
#include "download/definition_download.h"

#include "console/run_ended.h"
#include "link/download_frame.h"
#include "link/serial_port.h"
#include "link/uart.h"

namespace kz417 {

namespace {

// A line status read returns once the device has sent everything handed to
// it, or it fails: the run may end as soon as this says so.
std::optional<LinkFault> waitUntilSent(Uart& uart, const SerialPort& port) {
  // The fault is checked on every pass, since a failed device might never show this bit and the
  // loop would not end.
  while ((uart.readRegister(port.lineStatusAddress) & transmitHoldingEmpty) == 0) {
    if (auto fault = uart.fault()) return fault;
  }
  // A set bit alone does not count as sent: the last read may itself have failed.
  return uart.fault();
}

}  // namespace

std::string downloadStoppedText(const LinkFault& fault) { return downloadStoppedText(stoppedOutcome(fault)); }

std::string downloadStoppedText(const DownloadOutcome& stopped) { return "Download stopped: " + stopped.reason; }

DownloadOutcome stoppedOutcome(const LinkFault& fault) {
  return {DownloadOutcome::Kind::Stopped, linkFaultText(fault, LinkFaultWording::ContinuingASentence)};
}

DownloadOutcome endedOutcome() { return {DownloadOutcome::Kind::Stopped, endedDuringDownload}; }

std::optional<LinkFault> sendDefinitionDownload(Uart& uart, Clock& clock, const SerialPort& port,
                                                const SentenceDefinition& definition, DownloadRecord* record,
                                                DownloadWait wait, const std::function<void(int frameNumber)>& frameSent) {
  const Payload payload = buildPayload(definition);
  std::optional<LinkFault> fault;
  try {
    fault = sendDownloadFrames(uart, clock, port, definition.slotCharacter, definition.slotTerm, payload, frameSent);
    if (!fault && wait == DownloadWait::LastByteSent) fault = waitUntilSent(uart, port);
  } catch (const RunEnded&) {
    // A signal, in a pause or a wait.
    if (record) record->recordDownload(definition, port.portNumber, endedOutcome());
    throw;
  }
  // RunEnded has already left through the rethrow, so a download is not recorded twice here.
  if (fault && record) record->recordDownload(definition, port.portNumber, stoppedOutcome(*fault));
  return fault;
}

void recordSentDownload(DownloadRecord* record, const SentenceDefinition& definition, int portNumber, OperatorSaid said) {
  if (!record) return;
  using Kind = DownloadOutcome::Kind;
  // Nothing matches neither test and falls through to SentNotConfirmed.
  const Kind kind = said == OperatorSaid::Good ? Kind::Good : said == OperatorSaid::NotGood ? Kind::NotGood : Kind::SentNotConfirmed;
  record->recordDownload(definition, portNumber, {kind, {}});
}

}  // namespace kz417
