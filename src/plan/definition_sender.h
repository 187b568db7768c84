#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "link/frame_decoder.h"
#include "link/link_fault.h"
#include "sentence/sentence_definition.h"

namespace kz417 {

class Clock;
class DownloadRecord;
class Uart;

// Between two downloads the line stays quiet this long: twice the silence
// by which the receiving end (as kz417-monitor judges it) tells one
// download from the next, since each frame's own 0.1 s pause is far shorter.
// None before the first download or after the last.
inline constexpr double pauseBetweenDownloads = 2 * DecoderTiming{}.downloadGap;
static_assert(pauseBetweenDownloads == 1.0);

// Hears how the sending goes, for the operator.
class SendProgress {
 public:
  virtual ~SendProgress() = default;
  virtual void frameSent(const SentenceDefinition& definition, int frameNumber) = 0;
  // Every byte of the download has left the device.
  virtual void downloadSent(const SentenceDefinition& definition) = 0;
  // A terminating signal cut the download short (endedOutcome); the run
  // ends once this returns.
  virtual void downloadEnded(const SentenceDefinition& definition) = 0;
  // A terminating signal ended the run in the quiet before NEXT's download:
  // nothing was cut short, and NEXT and the LATER definitions after it were
  // not sent. The run ends once this returns.
  virtual void endedBefore(const SentenceDefinition& next, std::size_t later) = 0;
};

// Why the sending stopped.
struct SendFailure {
  LinkFault fault;
  bool duringDownload = false;  // false: the port's device could not be set up
};

// The failure in the dialogue's own words.
std::string sendFailureText(const SendFailure& failure);

// --send without a dialogue: the line of COM port PORTNUMBER (1 or 2) set
// up once, then each definition sent in order by the dialogue's own
// download, each waited for until its last byte has left the device. With a
// record, each download is kept as sent but not confirmed (or as stopped).
std::optional<SendFailure> sendDefinitions(Uart& uart, Clock& clock, int portNumber,
                                           const std::vector<SentenceDefinition>& definitions, SendProgress& progress,
                                           DownloadRecord* record = nullptr);

}  // namespace kz417
