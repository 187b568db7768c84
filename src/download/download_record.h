#pragma once

#include <string>
#include <string_view>

#include "sentence/sentence_definition.h"

namespace kz417 {

// How a download ended, as far as the tool can know: the display answers
// nothing on the line, so only the operator can say it showed "Good".
struct DownloadOutcome {
  enum class Kind {
    Good,              // the operator saw "Good"
    NotGood,           // the operator did not
    Stopped,           // the device failed during the download: reason
    SentNotConfirmed,  // every byte went out and nobody said how it was taken
  };
  Kind kind = Kind::SentNotConfirmed;
  std::string reason;  // Stopped: the device's words
};

// Why a download that a terminating signal cut short stopped.
inline constexpr const char* endedDuringDownload = "the tool was ended during the download";

// "good", "not good", "stopped: <reason>", "sent, not confirmed".
std::string outcomeText(const DownloadOutcome& outcome);

// Where each download is kept once its outcome is known (--record).
class DownloadRecord {
 public:
  virtual ~DownloadRecord() = default;
  // Kept for good before it returns; throws when it cannot be.
  virtual void recordDownload(const SentenceDefinition& definition, int portNumber, const DownloadOutcome& outcome) = 0;
};

// Two lines: the definition, then a comment with the local time (ISO 8601
// with its offset), the device and the outcome. A definition the display
// did not take (not good, stopped) stands behind a "#" too, so that a record
// read as a plan holds what the display stores: a retry of one memory
// location is not a second definition of it.
std::string recordEntry(const SentenceDefinition& definition, std::string_view localTime, std::string_view device,
                        const DownloadOutcome& outcome);

// Whether a line is an entry's comment: "# ", the time ("?" when the clock
// could not say), two blanks, the device, two blanks and an outcome.
// Read back, it tells the definition above it from one written by hand.
bool isOutcomeLine(std::string_view line);

// Whether the line is how an entry's comment begins, short of its end
// ("# 2026-12-24T09:1"), as an entry cut in its comment leaves it.
bool beginsAnOutcomeLine(std::string_view line);

// What follows a line of the record that an entry was cut short in, once
// the next entry is appended: the line behind a "#" where it was none, so
// that the record still reads as a plan, and a plan read from it says so.
inline constexpr std::string_view cutShortMark = "   (a line cut short, kept as a comment)";

}  // namespace kz417
