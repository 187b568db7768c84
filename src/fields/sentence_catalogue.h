#pragma once

// What the fields of common NMEA 0183 sentences mean, by sentence formatter
// (the three letters after the talker, such as DBT in SDDBT).

#include <string_view>
#include <vector>

namespace kz417 {

struct SentenceLayout {
  std::string_view formatter;  // "DBT"
  std::string_view title;      // what the sentence tells, in a few words
  // fields[i]: the field reached after i + 1 commas.
  std::vector<std::string_view> fields;
};

// XDR sentences repeat groups of four fields: type, measurement, units, name.
struct TransducerUnit {
  char letter;
  std::string_view name;
};

struct TransducerType {
  char letter;
  std::string_view quantity;
  std::vector<TransducerUnit> units;  // the units letters that go with it
};

const std::vector<SentenceLayout>& sentenceCatalogue();
const std::vector<TransducerType>& transducerTypes();

// The layout for an address: a five-character address not beginning with
// "P", found by its last three characters. Nothing for others.
const SentenceLayout* findLayout(std::string_view address);
const TransducerType* findTransducerType(std::string_view letter);

}  // namespace kz417
