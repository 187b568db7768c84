/*
 * Looks up planned addresses in the field table filled from the bus and writes them back as plan
 * lines with an answer behind '#'. checkPlan puts the locations in slot order and asks answerFor
 * about each; answerFor goes from broad reasons for a missing value to narrow ones, and hands
 * transducer sentences to transducerAnswer. What comes back is an Answer, whose two flags feed the
 * counts behind the verdict. Nothing is kept between calls, so the table must already hold the
 * sentences to judge by.
 */
#include "fields/plan_check.h"

#include <algorithm>

#include "fields/table_text.h"
#include "sentence/definition_line.h"

namespace kz417 {
namespace {

// "3 SDDBT 3       # 12.4": the table's columns behind "3 ".
constexpr std::size_t planValueColumn = valueColumn + 2;

// What the bus gives one planned location.
struct Answer {
  bool judged = true;  // false for PHLV
  bool hasValue = false;
  std::string text;  // the value and its meaning, or why there is none
};

// The separator in last stands only between the final two words: a, b, c with " and " give "a, b
// and c", and two words get no comma.
std::string joined(const std::vector<std::string>& words, const char* last) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? last : ", ";
    text += words[i];
  }
  return text;
}

Answer valueAnswer(const std::string& value, const std::string& meaning) {
  std::string text = value.empty() ? "(empty)" : value;
  if (!meaning.empty()) {
    // At least two blanks part the value from its meaning, even when the value is wider than its
    // column.
    text.resize(std::max(valueWidth, text.size() + 2), ' ');
    text += meaning;
  }
  // An empty field is a location the display leaves blank.
  return {true, !value.empty(), text};
}

// Judged but without a value, so checkPlan counts it among the blank locations.
Answer notOnTheBus(std::string why) { return {true, false, "not on this bus: " + std::move(why)}; }

// Talker and sentence type: five characters, not beginning with P.
bool hasTalker(std::string_view address) { return address.size() == 5 && address.front() != 'P'; }

// The same sentence from other talkers: the address is likely a slip.
std::string otherTalkers(const std::string& address, const FieldTable& table) {
  std::vector<std::string> others;
  // The test also keeps substr(2) off addresses shorter than two characters, where it would throw.
  // For SDDBT the word looked for is DBT, which IIDBT matches.
  if (hasTalker(address)) {
    for (const auto& [seen, entry] : table.entries())
      if (seen != address && namesAddress(address.substr(2), seen)) others.push_back(seen);
  }
  if (others.empty()) return {};
  return "; the bus has " + joined(others, " and ");
}

// Longer addresses that begin with the planned one (PGRME and PGRMZ for
// PGRM): the likely meaning of a proprietary address cut short.
std::string longerAddresses(const std::string& address, const FieldTable& table) {
  std::vector<std::string> longer;
  for (const auto& [seen, entry] : table.entries())
    if (seen.size() > address.size() && seen.starts_with(address)) longer.push_back(seen);
  if (longer.empty()) return {};
  return "; the bus has " + joined(longer, " and ") + (longer.size() == 1 ? ", which begins with " : ", which begin with ") +
         address;
}

// One pass gathers both the match and the material for explaining a miss: all types seen, and the
// comma counts at which the planned type was seen. Type and comma count must both agree for a
// match; the name is not compared, since a plan does not choose by it here.
Answer transducerAnswer(const SentenceDefinition& planned, const AddressEntry& entry) {
  const TransducerKey* latest = nullptr;
  const TransducerReading* reading = nullptr;
  std::vector<std::string> names;  // of the transducers that share this place by turns
  std::vector<std::string> types;
  std::vector<std::string> countsOfType;
  for (const auto& [key, read] : entry.transducers) {
    if (std::find(types.begin(), types.end(), key.type) == types.end()) types.push_back(key.type);
    if (key.type != planned.transducerType) continue;
    if (key.commaCount != planned.commaCount) {
      const std::string count = std::to_string(key.commaCount);
      if (std::find(countsOfType.begin(), countsOfType.end(), count) == countsOfType.end())
        countsOfType.push_back(count);
      continue;
    }
    names.push_back(key.name.empty() ? "one without a name" : key.name);
    // Where several transducers match, the reading with the highest sentence number wins: of 7 and
    // 12, the one from 12. On a tie the first one met stays.
    if (!reading || read.sentence > reading->sentence) {
      latest = &key;
      reading = &read;
    }
  }
  if (reading) {
    std::string meaning = transducerMeaning(*latest, *reading);
    if (names.size() > 1) meaning += "; by turns: " + joined(names, " and ");
    return valueAnswer(reading->measurement, meaning);
  }
  const std::string& type = planned.transducerType;
  // The type is there but in another place, a closer answer than the list of types below. A type C
  // planned at 2 and seen at 6 and 10 gives "carries C at comma counts 6 and 10, not 2".
  if (!countsOfType.empty())
    return notOnTheBus(entry.address + " carries " + type + " at comma count" + (countsOfType.size() > 1 ? "s " : " ") +
                       joined(countsOfType, " and ") + ", not " + std::to_string(planned.commaCount));
  if (types.empty()) return notOnTheBus(entry.address + " carries no transducer");
  std::sort(types.begin(), types.end());
  return notOnTheBus(entry.address + " carries " + joined(types, " and ") + ", no " + type);
}

// The order of the tests matters: the entry is used only once the address is found, and a refusal
// or a wrong checksum must end the search before any value is shown as good.
Answer answerFor(const SentenceDefinition& planned, const FieldTable& table, const PlanView& view) {
  const SentenceKind kind = classifyAddress(planned.address);
  if (kind == SentenceKind::ProductSentence) return {false, false, "the display's own sentence: not judged here"};
  const auto found = table.entries().find(planned.address);
  if (found == table.entries().end()) {
    const std::string where = view.device ? "seen in " + secondsText(view.listened) + " s" : "in " + view.source;
    return notOnTheBus("no " + planned.address + " sentence " + where + otherTalkers(planned.address, table) +
                       longerAddresses(planned.address, table));
  }
  const AddressEntry& entry = found->second;
  if (const std::string refusal = entryRefusal(entry); !refusal.empty()) return {true, false, refusal};
  if (entry.unchecked) {
    return {true, false,
            "no value: " + entry.address +
                (entry.seen == 1 ? " came once, with a wrong checksum"
                                 : " came " + std::to_string(entry.seen) + " times, each with a wrong checksum")};
  }
  if (kind == SentenceKind::TransducerSentence) return transducerAnswer(planned, entry);
  const auto count = static_cast<std::size_t>(planned.commaCount);
  // A negative comma count turns into a huge number in the cast and is refused here too, so that
  // count - 1 below stays inside fields.
  if (count == 0 || count > entry.fields.size()) {
    return notOnTheBus(entry.address + " has " + std::to_string(entry.fields.size()) +
                       (entry.fields.size() == 1 ? " field" : " fields"));
  }
  for (const FieldLine& line : fieldLines(entry))
    if (line.commaCount == planned.commaCount) return valueAnswer(line.value, line.meaning);
  // A field for which fieldLines gives no line is still answered, with its raw text and no
  // meaning.
  return valueAnswer(entry.fields[count - 1], {});
}

}  // namespace

bool concernsPlan(const std::vector<SentenceDefinition>& plan, std::string_view address) {
  return std::any_of(plan.begin(), plan.end(), [&](const SentenceDefinition& planned) {
    const std::string_view wanted = planned.address;
    // These tests mirror otherTalkers and longerAddresses: a table filtered more narrowly would
    // lose the addresses their hints name, so change them together.
    return wanted == address || (hasTalker(wanted) && namesAddress(wanted.substr(2), address)) ||
           address.starts_with(wanted);
  });
}

PlanCheck checkPlan(const std::vector<SentenceDefinition>& plan, const FieldTable& table, const ReaderCounts& counts,
                    const PlanView& view) {
  std::vector<const SentenceDefinition*> bySlot;
  for (const SentenceDefinition& planned : plan) bySlot.push_back(&planned);
  // Stable, so that two entries for the same slot keep their order in the plan.
  std::stable_sort(bySlot.begin(), bySlot.end(),
                   [](const SentenceDefinition* a, const SentenceDefinition* b) { return a->slot < b->slot; });

  PlanCheck check;
  // Collected apart, because the verdict that goes above these lines needs the final counts.
  std::vector<std::string> answered;
  int judged = 0;
  int blank = 0;
  for (const SentenceDefinition* planned : bySlot) {
    const Answer answer = answerFor(*planned, table, view);
    // The field table's line with the memory location in front.
    std::string line = definitionLine(*planned);
    // The "# " added next fills the last two columns, so the answer starts at planValueColumn,
    // where its continuation lines are indented to as well.
    line.resize(std::max(planValueColumn - 2, line.size() + 2), ' ');
    appendFitted(answered, printableText(line + "# " + answer.text), planValueColumn);
    if (!answer.judged) continue;
    ++judged;
    if (!answer.hasValue) ++blank;
  }
  // Also true when no location was judged; the verdict then says so.
  check.everyValue = blank == 0;

  appendFitted(check.lines, printableText(summaryLine(view.plan + " on " + view.source, counts)), commentIndent);
  if (const std::string noise = noiseLine(counts); !noise.empty()) check.lines.push_back(noise);
  std::string verdict = "# ";
  if (judged == 0) {
    verdict += "no location judged";
  } else if (blank == 0) {
    verdict += judged == 1 ? "the location judged has a value" : "every one of the " + std::to_string(judged) +
                                                                      " locations judged has a value";
  } else {
    // With 3 judged and 1 blank this reads "1 of the 3 locations judged has no value"; a single
    // judged location that is blank reads "the 1 location judged has no value".
    verdict += (judged == 1 ? std::string("the 1 location judged")
                            : std::to_string(blank) + " of the " + std::to_string(judged) + " locations judged") +
               (blank == 1 ? " has" : " have") + " no value: the display shows nothing there";
  }
  appendFitted(check.lines, verdict, commentIndent);
  check.lines.insert(check.lines.end(), answered.begin(), answered.end());
  return check;
}

}  // namespace kz417
