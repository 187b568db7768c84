#pragma once

#include <string_view>

#include "sentence/sentence_definition.h"

namespace kz417 {

struct OperatorConsole;
struct SentenceAnswers;

// The sentence questions, in order: slot, address, transducer type (XDR
// only), then product code ("PHLV") or comma count. Each asks until its
// answer is accepted and then sets only its own fields. With planned
// answers, each question's own stands pre-typed the first time it is asked
// (none where the plan has none for it).
void askSentenceDefinition(OperatorConsole& console, SentenceDefinition& definition,
                           const SentenceAnswers* planned = nullptr);
void askSlot(OperatorConsole& console, SentenceDefinition& definition, std::string_view pretyped = {});
void askAddress(OperatorConsole& console, SentenceDefinition& definition, std::string_view pretyped = {});
void askTransducerType(OperatorConsole& console, SentenceDefinition& definition, std::string_view pretyped = {});
// The field selection: the product-code screen for "PHLV", else the
// comma-count screen. Both begin by blanking rows 4 to 22.
void askSelectedField(OperatorConsole& console, SentenceDefinition& definition,
                      const SentenceAnswers* planned = nullptr);
void askProductCode(OperatorConsole& console, SentenceDefinition& definition, std::string_view pretyped = {});
void askCommaCount(OperatorConsole& console, SentenceDefinition& definition, std::string_view pretyped = {});

}  // namespace kz417
