#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "download/download_record.h"
#include "link/link_fault.h"
#include "sentence/sentence_definition.h"

namespace kz417 {

class Clock;
class Uart;
struct SerialPort;

// One definition's download, the same for the dialogue and for --send.

// Why a download stopped, and what that means, as the operator reads it.
std::string downloadStoppedText(const LinkFault& fault);
// "Download stopped: " and the reason of a stopped outcome.
std::string downloadStoppedText(const DownloadOutcome& stopped);
inline constexpr std::string_view downloadStoppedMeaning = "The display did not get the whole sentence.";

// How the record tells a download that a device fault stopped.
DownloadOutcome stoppedOutcome(const LinkFault& fault);
// And one that a terminating signal cut short.
DownloadOutcome endedOutcome();

// How long a download waits on the line.
enum class DownloadWait {
  FramesHandedOver,  // until the UART has taken the tenth frame's last byte
  LastByteSent,      // until that byte has also left the device
};

// Sends the definition's ten frames on PORT, whose line is set up already;
// frameSent, if given, hears of each frame. Answers the device fault that
// stopped the download, if one did. A stopped download is recorded here
// (a terminating signal's RunEnded too, which goes on); one that went out
// once its outcome is known (recordSentDownload).
std::optional<LinkFault> sendDefinitionDownload(Uart& uart, Clock& clock, const SerialPort& port,
                                                const SentenceDefinition& definition, DownloadRecord* record,
                                                DownloadWait wait,
                                                const std::function<void(int frameNumber)>& frameSent = {});

// What the operator said of a download that went out whole, at the 'Good'
// question: nothing where no one was asked (--send) or the run ended there.
enum class OperatorSaid { Good, NotGood, Nothing };

// The download that went out whole, recorded with what was said of it. Here
// and in sendDefinitionDownload is where the record is written.
void recordSentDownload(DownloadRecord* record, const SentenceDefinition& definition, int portNumber, OperatorSaid said);

}  // namespace kz417
