#include "fields/field_table.h"

#include "console/answer_input.h"
#include "fields/sentence_catalogue.h"
#include "sentence/sentence_answers.h"
#include "sentence/sentence_definition.h"

namespace kz417 {
namespace {

// XDR groups: type, measurement, units, name.
constexpr std::size_t groupSize = 4;

bool transducerSentence(std::string_view address) {
  return address.size() == 5 && classifyAddress(address) == SentenceKind::TransducerSentence;
}

void takeValues(AddressEntry& entry, const ReadSentence& sentence) {
  if (!transducerSentence(entry.address)) {
    entry.fields = sentence.fields;
    return;
  }
  const auto& fields = sentence.fields;
  for (std::size_t first = 0; first < fields.size(); first += groupSize) {
    auto field = [&](std::size_t offset) {
      return first + offset < fields.size() ? fields[first + offset] : std::string();
    };
    if (field(0).empty() && field(1).empty() && field(2).empty() && field(3).empty()) continue;
    TransducerKey key{static_cast<int>(first) + 2, field(0), field(3)};
    entry.transducers[key] = TransducerReading{field(1), field(2)};
  }
}

// A word of the definition line is judged as the dialogue judges its
// answer; beyond that it must be what the dialogue would store, since the
// display looks for the stored text, and a plan line must be able to hold it.
std::string wordRefusal(std::string_view word, const Judged<std::string>& judged, std::string_view what) {
  if (!judged.value) return judged.refusal;
  if (*judged.value != word)
    return "the dialogue stores the " + std::string(what) + " in upper case, and the display would look for " +
           *judged.value;
  if (word.find(' ') != std::string_view::npos || word.find('#') != std::string_view::npos)
    return std::string("a blank or '#' in the ") + std::string(what) + " cannot stand in a definition line";
  return {};
}

std::string transducerRefusal(std::string_view type) {
  if (type.empty()) return "the transducer type is empty";
  return wordRefusal(type, judgeTransducerType(type), "transducer type");
}

std::string commaRefusal(int commaCount) { return judgeCommaCount(std::to_string(commaCount)).refusal; }

std::string_view fieldMeaning(const SentenceLayout* layout, std::size_t index) {
  if (layout == nullptr || index >= layout->fields.size()) return {};
  return layout->fields[index];
}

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

}  // namespace

void FieldTable::add(const ReadSentence& sentence, double time) {
  AddressEntry& entry = entries_[sentence.address];
  entry.address = sentence.address;
  ++entry.seen;
  if (sentence.overLong) ++entry.overLong;
  entry.lastSeenTime = time;
  entry.lastSeenLine = sentence.line;
  const bool wrong = sentence.checksum == ChecksumState::Wrong;
  if (wrong) ++entry.checksumsWrong;
  // Values with a wrong checksum may be damaged: they stand in only until
  // a sentence that checks out comes.
  if (wrong && entry.hasValues && !entry.unchecked) return;
  if (!wrong && entry.unchecked) entry.transducers.clear();
  entry.unchecked = wrong;
  entry.hasValues = true;
  takeValues(entry, sentence);
}

std::string addressRefusal(std::string_view address) {
  if (address == "PHLV")
    return "the display's own sentence: its values are chosen by product code (PHLV 1 to PHLV 12), not by commas";
  return wordRefusal(address, judgeAddress(address), "address");
}

std::string_view sentenceTitle(std::string_view address) {
  const SentenceLayout* layout = findLayout(address);
  return layout ? layout->title : std::string_view();
}

std::vector<FieldLine> fieldLines(const AddressEntry& entry) {
  const bool addressFits = addressRefusal(entry.address).empty();
  std::vector<FieldLine> lines;
  const bool transducer = transducerSentence(entry.address);
  auto define = [&](FieldLine& line) {
    std::string refusal = transducer ? transducerRefusal(line.transducerType) : std::string();
    if (refusal.empty()) refusal = commaRefusal(line.commaCount);
    if (!addressFits) return;  // the address's own heading says why
    if (!refusal.empty()) {
      line.refusal = refusal;
      return;
    }
    line.definition = entry.address + " ";
    if (!line.transducerType.empty()) line.definition += line.transducerType + " ";
    line.definition += std::to_string(line.commaCount);
  };
  if (transducer) {
    for (const auto& [key, reading] : entry.transducers) {
      FieldLine line{key.type, key.commaCount, reading.measurement, transducerMeaning(key, reading), {}, {}};
      define(line);
      lines.push_back(std::move(line));
    }
    return lines;
  }
  const SentenceLayout* layout = findLayout(entry.address);
  for (std::size_t i = 0; i < entry.fields.size(); ++i) {
    FieldLine line{{}, static_cast<int>(i) + 1, entry.fields[i], std::string(fieldMeaning(layout, i)), {}, {}};
    define(line);
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace kz417
