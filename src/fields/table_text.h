#pragma once

// The field table as lines of plain text. A field's line is a definition
// followed by a comment of a plan line (value and meaning); every other line
// begins with '#', so that one pasted by mistake is a comment in a plan.

#include <cstddef>
#include <string>
#include <string_view>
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
  // Only these addresses (SDDBT) and sentence types (DBT, any talker's)
  // are shown, in upper case; every one when empty.
  std::vector<std::string> only;
};

std::vector<std::string> tableLines(const FieldTable& table, const ReaderCounts& counts, const TableView& view);

// Whether a word names this address: the address itself, or its sentence
// type (the last three characters of a five-character address that does
// not begin with P).
bool namesAddress(std::string_view word, std::string_view address);
// Whether the view shows this address: one of its words names it, or it
// has none.
bool shownIn(const TableView& view, std::string_view address);

// The widest line printed: within a standard terminal's 80 columns, and
// short of its last one, where terminals differ on when they wrap, so that
// the live view shows every line whole.
inline constexpr std::size_t lineWidth = 79;
// The column where a definition line's value begins, behind "SDDBT 3       # ".
inline constexpr std::size_t valueColumn = 16;
// The value's column is this wide, the meaning behind it.
inline constexpr std::size_t valueWidth = 12;
// The most characters of an address or a transducer type from the bus that a
// comment shows; a longer one is shortened around "...".
inline constexpr std::size_t longestShownName = 23;
// Where a heading or another comment goes on: under its first word.
inline constexpr std::size_t commentIndent = 4;

// The line as lines of at most lineWidth columns: a longer one is broken at
// a blank and goes on in comment lines whose text begins at column INDENT + 1
// (INDENT 2 or more), so that a plan still takes its first line and passes
// over the rest. A message goes on behind a blank MARK instead.
void appendFitted(std::vector<std::string>& lines, std::string line, std::size_t indent, char mark = '#');

// The first line of a summary: the source and what the reader counted.
std::string summaryLine(const std::string& source, const ReaderCounts& counts);
// A second summary line when far more noise than sentences came, or empty.
std::string noiseLine(const ReaderCounts& counts);

// Seconds to a tenth: "10.0".
std::string secondsText(double seconds);

// Bytes from the bus never reach the terminal as control characters.
std::string printableText(std::string_view text);

}  // namespace kz417
