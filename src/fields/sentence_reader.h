#pragma once

// NMEA 0183 sentences out of the bytes of a bus, fed in as they come: lines
// end with CR LF, LF alone or CR alone; noise between sentences, sentences
// cut short and bytes that no sentence may hold are skipped and counted.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kz417 {

enum class ChecksumState {
  Right,
  Wrong,   // a checksum that does not match, or a '*' without two hex digits behind it
  Absent,  // no '*': allowed for sentences that carry none
};

struct ReadSentence {
  std::string text;     // from the '$' (or '!') to the end of the checksum, printable ASCII only
  std::string address;  // the address field: talker and sentence, such as SDDBT
  // The data fields in order: fields[i] is the field reached after i + 1 commas.
  std::vector<std::string> fields;
  ChecksumState checksum = ChecksumState::Absent;
  bool overLong = false;  // more than the 82 characters NMEA 0183 allows, CR LF included
  long line = 0;          // the input line it stands on, from 1
};

struct ReaderCounts {
  long sentences = 0;
  long skippedBytes = 0;  // noise outside sentences, and what followed a damaged one on its line
  long brokenSentences = 0;  // cut short by a new '$', holding a byte no sentence may hold, or endless
  long lines = 0;  // lines ended so far
};

class SentenceReader {
 public:
  // A sentence longer than this is taken for noise: no talker sends one, and
  // an endless line must not grow without bound.
  static constexpr std::size_t longestKept = 1024;
  // NMEA 0183's limit, from the '$' to the LF.
  static constexpr std::size_t longestAllowed = 82;

  void feed(std::string_view bytes);
  // The input ended: a last line without a line ending still counts.
  void endOfInput();
  // The sentences read since the last call, in order.
  std::vector<ReadSentence> take();
  const ReaderCounts& counts() const { return counts_; }

 private:
  enum class State { Outside, Inside, Skipping };
  void endLine(char ending);
  void startSentence(char start);
  void finishSentence();
  void breakSentence();

  State state_ = State::Outside;
  std::string text_;
  bool afterCr_ = false;  // the LF of a CR LF ends no second line
  ReaderCounts counts_;
  std::vector<ReadSentence> read_;
};

// The checksum of a sentence's text between '$' and '*': the XOR of its bytes.
unsigned checksumOf(std::string_view body);

}  // namespace kz417
