// The questions that define the sentence. None shows a message of its own:
// an answer that cannot be used makes its question come back.
#include "sentence/sentence_questions.h"

#include <cstdint>
#include <string>
#include <utility>

#include "console/answer_input.h"
#include "console/operator_console.h"
#include "console/screen_frame.h"
#include "sentence/definition_line.h"
#include "sentence/sentence_answers.h"
#include "sentence/sentence_definition.h"

namespace kz417 {

namespace {

// Ends in grey whatever the colour was before, so it suits words inside grey text: what the caller
// writes next is grey without another setColour.
void writeHighlighted(ScreenConsole& screen, std::string_view text) {
  screen.setColour(colourWhite);
  screen.writeText(text);
  screen.setColour(colourGrey);
}

// Step 1 of the field selection; both field screens come back here when they
// refuse an answer. The address does not change meanwhile, so the same
// screen follows again.
void beginFieldScreen(ScreenConsole& screen) {
  // The rows blanked here include those of the earlier questions (slot from row 5, address from
  // row 7, transducer type on row 14), so a field screen replaces them instead of being written
  // among them.
  clearRows(screen, 4, 22);
  screen.moveCursor(4, 1);
}

}  // namespace

// The address must be accepted before the two steps after it, because both classify
// definition.address to choose what they ask.
void askSentenceDefinition(OperatorConsole& console, SentenceDefinition& definition, const SentenceAnswers* planned) {
  // With a plan or without, the conditional yields a temporary std::string; it lives until the
  // call returns, so the string_view parameter stays valid while the question repeats.
  askSlot(console, definition, planned ? planned->slot : "");
  askAddress(console, definition, planned ? planned->address : "");
  // For IIXDR characters 3 to 5 are XDR, so the type is asked. For INBOD it is not, and
  // definition.transducerType keeps its earlier value, which buildPayload does not read for that
  // kind.
  if (classifyAddress(definition.address) == SentenceKind::TransducerSentence)
    askTransducerType(console, definition, planned ? planned->transducerType : "");
  askSelectedField(console, definition, planned);
}

void askSlot(OperatorConsole& console, SentenceDefinition& definition, std::string_view pretyped) {
  ScreenConsole& screen = console.screen;
  for (;;) {
    clearRows(screen, 5, 6);
    screen.moveCursor(5, 1);
    screen.writeText(" Enter the memory location number for the new sentence (1 - 10): ");
    // std::exchange hands over the pre-typed answer and empties it in one step, so a planned
    // answer that is refused is offered once and the repeated question starts with none.
    const Judged<std::int16_t> slot = judgeSlot(readAnswer(console, std::exchange(pretyped, {})));
    if (!slot.value) continue;
    // Sets the derived values along with the slot: slot 3 gives slotCharacter 50 and slotTerm 32.
    setSlot(definition, *slot.value);
    return;
  }
}

void askAddress(OperatorConsole& console, SentenceDefinition& definition, std::string_view pretyped) {
  ScreenConsole& screen = console.screen;
  // The explanation is written once; only the question below it comes back.
  screen.moveCursor(7, 1);
  screen.setColour(colourGrey);
  screen.writeLine(" Enter in the address field of the NMEA sentence.");
  screen.writeText(" E.g. If you wanted to store the sentence $INBOD, you would enter ");
  writeHighlighted(screen, "INBOD");
  screen.writeLine(".");
  screen.writeText(" For a Halvorn Proprietary Sentence enter ");
  writeHighlighted(screen, "PHLV");
  screen.writeLine(".");
  screen.writeLine(" NOTE: Case is not important, maximum length allowed is 5 characters.");

  for (;;) {
    // The explanation takes rows 7 to 10, so blanking from row 12 removes the refused answer and
    // leaves the explanation standing.
    clearRows(screen, 12, 13);
    screen.moveCursor(12, 1);
    // The answer is typed behind the "$", where the address stands in a sentence.
    screen.writeText(" Enter the address field: $");
    Judged<std::string> address = judgeAddress(readAnswer(console, std::exchange(pretyped, {})));
    if (!address.value) continue;
    // Reached only with a judged address, already upper-cased: iixdr is stored as IIXDR. Until
    // then the previous address stays in the definition.
    definition.address = std::move(*address.value);
    return;
  }
}

void askTransducerType(OperatorConsole& console, SentenceDefinition& definition, std::string_view pretyped) {
  ScreenConsole& screen = console.screen;
  for (;;) {
    // Not blanked: a repeated prompt is written over the old row.
    screen.moveCursor(14, 1);
    screen.writeText(" Enter the Transducer type (e.g. Temperature=");
    writeHighlighted(screen, "'C'");
    screen.writeText("): $");
    // An XDR address accepted by askAddress has 5 characters, so the repeated prompt is as long as
    // the one it covers.
    screen.writeText(definition.address);
    screen.writeText(",");
    Judged<std::string> type = judgeTransducerType(readAnswer(console, std::exchange(pretyped, {})));
    if (!type.value) continue;
    definition.transducerType = std::move(*type.value);
    return;
  }
}

// Needs an accepted address. Only PHLV leads to the product codes; XDR and other proprietary
// addresses go on to the comma count.
void askSelectedField(OperatorConsole& console, SentenceDefinition& definition, const SentenceAnswers* planned) {
  if (classifyAddress(definition.address) == SentenceKind::ProductSentence)
    askProductCode(console, definition, planned ? planned->productCode : "");
  else
    askCommaCount(console, definition, planned ? planned->commaCount : "");
}

void askProductCode(OperatorConsole& console, SentenceDefinition& definition, std::string_view pretyped) {
  ScreenConsole& screen = console.screen;
  for (;;) {
    // Inside the loop, so a refusal redraws the whole screen. Title, blank line, twelve rows and
    // two blank lines fill rows 4 to 19, which puts the prompt on row 20, within the blanked
    // range.
    beginFieldScreen(screen);
    screen.setColour(colourWhite);
    screen.writeLine("            ##  PRODUCT CODE  ##");
    screen.setColour(colourGrey);
    screen.writeLine("");
    for (const ProductCodeRow& row : productCodeTable) screen.writeLine(row.rowText);
    screen.writeLine("");
    screen.writeLine("");
    screen.writeText(" Enter in the Product Code: ");
    const Judged<int> code = judgeProductCode(readAnswer(console, std::exchange(pretyped, {})));
    if (!code.value) continue;
    // The code counts from 1 and the table from 0: code 12 takes row 11, bytes 1, 4, 118.
    // judgeProductCode yields only 1 to 12, so the index stays inside the table.
    definition.productBytes = productCodeTable[static_cast<std::size_t>(*code.value - 1)].productBytes;
    return;
  }
}

void askCommaCount(OperatorConsole& console, SentenceDefinition& definition, std::string_view pretyped) {
  ScreenConsole& screen = console.screen;
  for (;;) {
    beginFieldScreen(screen);
    screen.writeLine(" Enter the total number of commas to count in until the desired data field");
    screen.writeLine(" has been reached.  e.g. for $INBOD,x.x,T,x.x,M,c--c,c--c*hh<CR><LF>");
    screen.writeLine(" Bearing degrees true = 1, Bearing degrees magnetic = 3");
    screen.writeLine("");
    screen.writeText(" Commas to count in: ");
    const Judged<std::int16_t> count = judgeCommaCount(readAnswer(console, std::exchange(pretyped, {})));
    if (!count.value) continue;
    // The count is 1 to largestCommaCount here. buildPayload derives the digit from it later: 3 is
    // sent as 3 and 51.
    definition.commaCount = *count.value;
    return;
  }
}

}  // namespace kz417
