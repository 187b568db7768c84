/*
 * Collects the latest values of each address and turns them into definitions that a plan can hold.
 * FieldTable::add decides whether a sentence counts and whether its values may replace those kept;
 * fieldLines later reads the kept entry and pairs each value with a definition or a refusal. Every
 * definition is tested by writing it as a plan line and reading that line back. The flags that add
 * leaves in an entry steer both the next add and what is offered.
 */
#include "fields/field_table.h"

#include <algorithm>

#include "fields/sentence_catalogue.h"
#include "sentence/definition_line.h"
#include "sentence/sentence_definition.h"

namespace kz417 {
namespace {

// XDR groups: type, measurement, units, name.
constexpr std::size_t groupSize = 4;

// Storing and offering both ask this, so an address kept in groups is also listed in groups.
bool transducerSentence(std::string_view address) {
  return address.size() == 5 && classifyAddress(address) == SentenceKind::TransducerSentence;
}

// Plain fields are replaced whole, so a shorter sentence leaves no old ones behind. XDR groups are
// merged instead: those of earlier sentences stay, each stamped with the count at which it came.
void takeValues(AddressEntry& entry, const ReadSentence& sentence) {
  if (!transducerSentence(entry.address)) {
    entry.fields = sentence.fields;
    return;
  }
  const auto& fields = sentence.fields;
  for (std::size_t first = 0; first < fields.size(); first += groupSize) {
    // A last group with fewer than four fields reads as empty strings instead of running past the
    // end.
    auto field = [&](std::size_t offset) {
      return first + offset < fields.size() ? fields[first + offset] : std::string();
    };
    if (field(0).empty() && field(1).empty() && field(2).empty() && field(3).empty()) continue;
    // The group's type stands after comma first + 1, its measurement one later: comma 2 for the
    // first group, 6 for the second.
    TransducerKey key{static_cast<int>(first) + 2, field(0), field(3)};
    const auto known = entry.transducers.find(key);
    // A group already known is updated even when the table is full; only new ones are dropped.
    if (known != entry.transducers.end()) {
      known->second = TransducerReading{field(1), field(2), entry.seen};
    } else if (entry.transducers.size() < FieldTable::mostTransducers) {
      entry.transducers.emplace(std::move(key), TransducerReading{field(1), field(2), entry.seen});
    }
  }
}

struct Offer {
  std::string definition;  // as a plan line writes it, less the memory location
  std::string refusal;
};

// A definition is offered only when its line reads back, by the questions'
// own rules, as this very address, type and count: the display looks for
// what the dialogue stores, and a pasted line must store just that.
Offer offer(const std::string& address, const std::string* type, int commaCount) {
  SentenceDefinition wanted;
  // Any location would do: the line needs one to be read back, and it is cut off again below.
  setSlot(wanted, 1);
  wanted.address = address;
  if (type) wanted.transducerType = *type;
  // Held to the largest 16-bit value, since 32768 would wrap to a negative count in the cast.
  wanted.commaCount = static_cast<std::int16_t>(std::min(commaCount, 32767));
  const std::string line = definitionLine(wanted);
  const Judged<SentenceDefinition> read = readDefinitionLine(line);
  if (!read.value) return {{}, read.refusal};
  if (read.value->address != address)
    return {{}, "the dialogue would store the address as " + read.value->address + ", and the display look for that"};
  if (type && read.value->transducerType != *type)
    return {{}, "the dialogue would store the transducer type as " + read.value->transducerType +
                    ", and the display look for that"};
  return {line.substr(line.find(' ') + 1), {}};
}

std::string_view fieldMeaning(const SentenceLayout* layout, std::size_t index) {
  if (layout == nullptr || index >= layout->fields.size()) return {};
  return layout->fields[index];
}

}  // namespace

// The unit is named only when the type is in the catalogue and lists that single letter; otherwise
// the units are shown as sent.
std::string transducerMeaning(const TransducerKey& key, const TransducerReading& reading) {
  const TransducerType* type = findTransducerType(key.type);
  std::string meaning = type ? std::string(type->quantity) : "transducer type " + key.type;
  std::string unit = reading.units.empty() ? "no unit" : "unit " + reading.units;
  if (type && reading.units.size() == 1) {
    for (const TransducerUnit& known : type->units)
      if (known.letter == reading.units.front()) unit = std::string(known.name) + " (" + reading.units + ")";
  }
  meaning += ", " + unit;
  if (!key.name.empty()) meaning += ", transducer " + key.name;
  return meaning;
}

void FieldTable::add(const ReadSentence& sentence, double time) {
  auto found = entries_.find(sentence.address);
  if (found == entries_.end()) {
    // Only new addresses are turned away here; those already kept go on being updated.
    if (entries_.size() >= mostAddresses) {
      ++otherSentences_;
      return;
    }
    found = entries_.emplace(sentence.address, AddressEntry{}).first;
    found->second.address = sentence.address;
  }
  AddressEntry& entry = found->second;
  // "$SDDBT,12." after "$SDDBT,40.4,f,12.3,M,6.7,F*hh" is not a depth of 12.
  if (sentence.checksum == ChecksumState::Absent && entry.carriesChecksum) {
    ++entry.cutShort;
    return;
  }
  if (sentence.checksum == ChecksumState::Right) entry.carriesChecksum = true;
  // Must come before takeValues, which stamps XDR readings with this count.
  ++entry.seen;
  if (sentence.overLong) ++entry.overLong;
  entry.lastSeenTime = time;
  entry.lastSeenLine = sentence.line;
  entry.encapsulated = sentence.text.starts_with('!');
  const bool wrong = sentence.checksum == ChecksumState::Wrong;
  if (wrong) ++entry.checksumsWrong;
  // Values with a wrong checksum may be damaged: they stand in only until
  // a sentence that checks out comes.
  if (wrong && entry.hasValues && !entry.unchecked) return;
  // Merging would otherwise leave groups from damaged sentences among the good ones. With
  // checksums wrong, wrong, right, wrong, the first two are shown, the third clears and replaces
  // them, and the fourth is only counted.
  if (!wrong && entry.unchecked) entry.transducers.clear();
  entry.unchecked = wrong;
  entry.hasValues = true;
  takeValues(entry, sentence);
}

std::string addressRefusal(std::string_view address) {
  if (address == "PHLV")
    return "the display's own sentence: its values are chosen by product code (PHLV 1 to PHLV 12), not by commas";
  // The address alone: any type and count that the questions take.
  const std::string placeholderType = "C";
  return offer(std::string(address), transducerSentence(address) ? &placeholderType : nullptr, 1).refusal;
}

std::string entryRefusal(const AddressEntry& entry) {
  if (entry.encapsulated)
    return "an encapsulated sentence (!" + entry.address +
           "): its data come packed in six-bit characters, not as values the display can show";
  return addressRefusal(entry.address);
}

std::string_view sentenceTitle(std::string_view address) {
  const SentenceLayout* layout = findLayout(address);
  return layout ? layout->title : std::string_view();
}

std::vector<FieldLine> fieldLines(const AddressEntry& entry) {
  const bool addressFits = entryRefusal(entry).empty();
  std::vector<FieldLine> lines;
  const bool transducer = transducerSentence(entry.address);
  auto define = [&](FieldLine& line) {
    if (!addressFits) return;  // the address's own heading says why
    // An empty type is refused here, with a reason of its own, before a line is built from it.
    if (transducer && line.transducerType.empty()) {
      line.refusal = "the transducer type is empty";
      return;
    }
    Offer offered = offer(entry.address, transducer ? &line.transducerType : nullptr, line.commaCount);
    line.definition = std::move(offered.definition);
    line.refusal = std::move(offered.refusal);
  };
  if (transducer) {
    // The map's keys compare by comma count first, which gives the order the lines are promised
    // in.
    for (const auto& [key, reading] : entry.transducers) {
      FieldLine line{key.type, key.commaCount, reading.measurement, transducerMeaning(key, reading), {}, {}};
      define(line);
      lines.push_back(std::move(line));
    }
    return lines;
  }
  const SentenceLayout* layout = findLayout(entry.address);
  // Field 0 follows the first comma, so the 12.3 at index 2 of "$SDDBT,40.4,f,12.3" is offered as
  // "SDDBT 3".
  for (std::size_t i = 0; i < entry.fields.size(); ++i) {
    FieldLine line{{}, static_cast<int>(i) + 1, entry.fields[i], std::string(fieldMeaning(layout, i)), {}, {}};
    define(line);
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace kz417
