#pragma once

// What has been seen on the bus, address by address: the latest value of
// each data field, and for each one the definition that would make the
// display pick it.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "fields/sentence_reader.h"

namespace kz417 {

// One XDR transducer group, as the display is told to find it: its type
// letter and the comma count of its measurement; and by its name, since
// one talker may send several transducers of one type by turns.
struct TransducerKey {
  int commaCount = 0;
  std::string type;
  std::string name;
  auto operator<=>(const TransducerKey&) const = default;
};

struct TransducerReading {
  std::string measurement;
  std::string units;
  long sentence = 0;  // the address's count of sentences seen when it came: the latest has the highest
};

struct AddressEntry {
  std::string address;
  long seen = 0;
  long checksumsWrong = 0;
  long overLong = 0;
  // Lines without the checksum that this address's sentences carry: cut
  // short on the way (a capture started mid-sentence, a byte lost), so
  // counted as damage and never taken for values.
  long cutShort = 0;
  bool carriesChecksum = false;  // a sentence of it came with a right checksum
  double lastSeenTime = 0;  // the time given with the latest sentence
  long lastSeenLine = 0;
  // The latest sentence began with '!': its fields carry data packed in
  // six-bit characters, which no definition makes the display show.
  bool encapsulated = false;
  // The values shown come from a sentence with a wrong checksum, as no
  // sentence of this address has come with a right one (or none) yet.
  bool unchecked = false;
  bool hasValues = false;
  std::vector<std::string> fields;  // the latest sentence's data fields (not XDR)
  std::map<TransducerKey, TransducerReading> transducers;  // XDR
};

// One line of the table: a data field, or an XDR group by its measurement.
struct FieldLine {
  std::string transducerType;  // XDR groups only
  int commaCount = 0;
  std::string value;
  std::string meaning;
  // The line as a plan takes it after the memory location ("SDDBT 3",
  // "IIXDR C 2"); empty when the display cannot be told to pick it, and
  // then refusal says why.
  std::string definition;
  std::string refusal;
};

class FieldTable {
 public:
  // A day's capture of a noisy bus, or of one read at the wrong speed,
  // brings ever new addresses: the table keeps this many apart and only
  // counts the sentences of any address after them, so that its memory
  // stays flat.
  static constexpr std::size_t mostAddresses = 1000;
  // XDR groups kept for one address, for the same reason.
  static constexpr std::size_t mostTransducers = 100;

  // time: seconds on a clock of the caller's, for "last seen".
  void add(const ReadSentence& sentence, double time);
  const std::map<std::string, AddressEntry>& entries() const { return entries_; }
  // Sentences of the addresses beyond the first mostAddresses.
  long otherSentences() const { return otherSentences_; }

 private:
  std::map<std::string, AddressEntry> entries_;
  long otherSentences_ = 0;
};

// Why no definition of this address can be given to the display, or empty.
std::string addressRefusal(std::string_view address);
// Why none of this entry's fields can be given to the display: its
// address's refusal, or that its sentence is an encapsulated one; or empty.
std::string entryRefusal(const AddressEntry& entry);
// What an XDR group measures, in the catalogue's words, with its unit and name.
std::string transducerMeaning(const TransducerKey& key, const TransducerReading& reading);
// What the sentence tells, from the catalogue; empty when it is not there.
std::string_view sentenceTitle(std::string_view address);
// The lines of one address, in the order of their comma counts.
std::vector<FieldLine> fieldLines(const AddressEntry& entry);

}  // namespace kz417
