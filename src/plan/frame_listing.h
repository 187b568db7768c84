#pragma once

#include <string>

#include "sentence/sentence_definition.h"

namespace kz417 {

// What --dry-run shows of one definition: its line, then its ten frames one
// a line, each byte as two upper-case hexadecimal digits, e.g.
//   3 INBOD 1
//   24 32 49 4E 42 4F 44 01 31 7E  frame 1
std::string frameListing(const SentenceDefinition& definition);

}  // namespace kz417
