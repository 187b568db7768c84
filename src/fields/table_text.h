#pragma once

// The field table as lines of plain text. A field's line is a definition
// followed by a comment of a plan line (value and meaning); every other line
// begins with '#', so that one pasted by mistake is a comment in a plan.

#include <string>
#include <vector>

#include "fields/field_table.h"
#include "fields/sentence_reader.h"

namespace kz417 {

struct TableView {
  std::string source;  // as the operator named it
  // Tell "last seen" as an age against now (a device), rather than by the
  // line it stood on (a recording).
  bool showAge = false;
  double now = 0;
};

std::vector<std::string> tableLines(const FieldTable& table, const ReaderCounts& counts, const TableView& view);

// Bytes from the bus never reach the terminal as control characters.
std::string printableText(std::string_view text);

}  // namespace kz417
