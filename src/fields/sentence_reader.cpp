/*
 * Splits a byte stream into sentences with a small state machine that lasts from one feed to the
 * next, so a sentence may arrive in pieces. feed collects bytes in text_ while Inside; a line
 * ending or endOfInput sends them to finishSentence, damage to breakSentence. Finished sentences
 * wait in read_ until take empties it, while the counts run on. Call endOfInput after the last
 * feed, then take once more.
 */
#include "fields/sentence_reader.h"

#include <utility>

namespace kz417 {
namespace {

bool startsSentence(char byte) { return byte == '$' || byte == '!'; }

// What NMEA 0183 lets a sentence hold: printable ASCII and the blank.
bool printable(char byte) {
  const auto code = static_cast<unsigned char>(byte);
  return code >= 0x20 && code <= 0x7E;
}

int hexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

}  // namespace

unsigned checksumOf(std::string_view body) {
  unsigned sum = 0;
  for (char byte : body) sum ^= static_cast<unsigned char>(byte);
  return sum;
}

void SentenceReader::feed(std::string_view bytes) {
  for (char byte : bytes) {
    if (byte == '\r' || byte == '\n') {
      endLine(byte);
      continue;
    }
    afterCr_ = false;
    if (startsSentence(byte)) {
      if (state_ == State::Inside) breakSentence();
      startSentence(byte);
      continue;
    }
    switch (state_) {
      case State::Outside:
      case State::Skipping:
        ++counts_.skippedBytes;
        break;
      case State::Inside:
        if (!printable(byte) || text_.size() >= longestKept) {
          // The rest of the line belongs to a sentence that cannot be trusted.
          breakSentence();
          // breakSentence has counted what was in text_; this byte never got there and is counted
          // here. Skipping is set last, since breakSentence leaves the state Outside.
          ++counts_.skippedBytes;
          state_ = State::Skipping;
        } else {
          text_.push_back(byte);
        }
        break;
    }
  }
}

void SentenceReader::endOfInput() {
  if (state_ == State::Inside) finishSentence();
  state_ = State::Outside;
}

std::vector<ReadSentence> SentenceReader::take() { return std::exchange(read_, {}); }

void SentenceReader::endLine(char ending) {
  // afterCr_ outlives the call, so a CR LF split between two feeds still ends one line.
  const bool secondHalf = ending == '\n' && afterCr_;
  afterCr_ = ending == '\r';
  if (secondHalf) return;
  if (state_ == State::Inside) finishSentence();
  state_ = State::Outside;
  ++counts_.lines;
}

void SentenceReader::startSentence(char start) {
  text_.assign(1, start);
  state_ = State::Inside;
}

void SentenceReader::breakSentence() {
  ++counts_.brokenSentences;
  counts_.skippedBytes += static_cast<long>(text_.size());
  text_.clear();
  state_ = State::Outside;
}

void SentenceReader::finishSentence() {
  ReadSentence sentence;
  sentence.line = counts_.lines + 1;
  // The CR LF is not in text_, hence the 2: 80 characters kept make 82 and pass, 81 are over.
  sentence.overLong = text_.size() + 2 > longestAllowed;
  std::string_view body = std::string_view(text_).substr(1);
  const auto star = body.find('*');
  if (star == std::string_view::npos) {
    sentence.checksum = ChecksumState::Absent;
  } else {
    const std::string_view given = body.substr(star + 1);
    body = body.substr(0, star);
    // "4B" gives 4 * 16 + 11 = 75. wellFormed is tested ahead of the sum, so the -1 of a bad digit
    // never enters it.
    const bool wellFormed = given.size() == 2 && hexValue(given[0]) >= 0 && hexValue(given[1]) >= 0;
    const bool matches =
        wellFormed && static_cast<unsigned>(hexValue(given[0]) * 16 + hexValue(given[1])) == checksumOf(body);
    sentence.checksum = matches ? ChecksumState::Right : ChecksumState::Wrong;
  }
  const auto comma = body.find(',');
  sentence.address = std::string(body.substr(0, comma));
  if (sentence.address.empty()) {
    // No address field: nothing a display could be told to pick.
    breakSentence();
    return;
  }
  if (comma != std::string_view::npos) {
    std::string_view rest = body.substr(comma + 1);
    // Each comma opens a field, even an empty one: "1.2,," gives "1.2", "" and "".
    for (;;) {
      const auto next = rest.find(',');
      sentence.fields.emplace_back(rest.substr(0, next));
      if (next == std::string_view::npos) break;
      rest = rest.substr(next + 1);
    }
  }
  sentence.text = std::move(text_);
  text_.clear();
  ++counts_.sentences;
  read_.push_back(std::move(sentence));
}

}  // namespace kz417
