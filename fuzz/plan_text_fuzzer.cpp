// A plan file of any bytes: no crash, no undefined behaviour. Either it is
// refused with a reason naming a line of it, or every definition it holds
// is whole (memory location 1 to 10, each one once, an address the dialogue
// takes) and makes ten frames of bytes; each written back as a line reads
// as the same definition, and its answers typed at the questions give it
// back. The first line, typed at the address question as character codes,
// round-trips the same way whenever the question accepts it.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/answer_input.h"
#include "fuzz_keys.h"
#include "link/download_frame.h"
#include "plan/definition_list.h"
#include "sentence/definition_line.h"

using namespace kz417;

namespace {

bool sameDefinition(const SentenceDefinition& a, const SentenceDefinition& b) {
  return a.slot == b.slot && a.slotCharacter == b.slotCharacter && a.slotTerm == b.slotTerm &&
         a.address == b.address && buildPayload(a) == buildPayload(b);
}

// The definition written as a line reads back as itself, and its typed
// answers are what the questions would take.
void checkRoundTrip(const SentenceDefinition& definition) {
  const Judged<SentenceDefinition> again = readDefinitionLine(definitionLine(definition));
  fuzz::check(again.value.has_value(), "a definition written back is refused");
  fuzz::check(sameDefinition(*again.value, definition), "a definition written back reads as another");
  const SentenceAnswers answers = answersOf(definition);
  const std::optional<std::string> typed = cutAnswer(answers.address);
  fuzz::check(typed && judgeAddress(*typed).value == definition.address, "the typed address is another");
}

// The keyboard types no control code into an answer.
bool typable(std::string_view line) {
  for (const char c : line)
    if (static_cast<unsigned char>(c) < 32) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view typedLine = text.substr(0, std::min(text.find('\n'), maximumAnswerLength));
  if (const std::optional<std::string> answer = cutAnswer(typedLine); answer && typable(typedLine)) {
    if (Judged<std::string> address = judgeAddress(*answer); address.value) {
      SentenceDefinition definition;
      setSlot(definition, 1);
      definition.address = *address.value;
      definition.transducerType = "C";
      definition.productBytes = productCodeTable[0].productBytes;
      definition.commaCount = 1;
      checkRoundTrip(definition);
    }
  }

  const DefinitionList list = readPlanText(text, "plan.txt");
  if (!list.refusal.empty()) {
    fuzz::check(list.refusal.rfind("plan.txt:", 0) == 0, "a refusal that names no line");
    fuzz::check(list.definitions.empty(), "definitions kept from a refused plan");
    return 0;
  }
  bool slotTaken[10] = {};
  for (const SentenceDefinition& definition : list.definitions) {
    fuzz::check(definition.slot >= 1 && definition.slot <= 10, "a memory location outside 1 to 10");
    fuzz::check(!slotTaken[definition.slot - 1], "two definitions for one memory location");
    slotTaken[definition.slot - 1] = true;
    const std::size_t length = definition.address.starts_with('P') ? 4 : 5;
    fuzz::check(definition.address.size() == length, "an address the dialogue would not take");
    // buildDownloadFrame throws for a value the display would receive wrapped.
    const Payload payload = buildPayload(definition);
    for (int frame = 1; frame <= framesPerDownload; ++frame)
      buildDownloadFrame(frame, definition.slotCharacter, definition.slotTerm, payload);

    checkRoundTrip(definition);
  }
  return 0;
}
