#pragma once

// A plan held against what the bus carries: for each planned memory
// location, whether the display will find a value there, and why not.

#include <string>
#include <string_view>
#include <vector>

#include "fields/field_table.h"
#include "fields/sentence_reader.h"
#include "sentence/sentence_definition.h"

namespace kz417 {

struct PlanView {
  std::string plan;    // the plan file as the operator named it
  std::string source;  // the bus, as the operator named it
  // A device is listened to for a time; a recording is read whole.
  bool device = false;
  double listened = 0;  // seconds, for a device
};

struct PlanCheck {
  // One line per planned memory location, in location order, each a line
  // of a plan with its answer behind '#'; every other line is a comment.
  std::vector<std::string> lines;
  // Every planned location but PHLV's has a value: the display will show
  // something in each.
  bool everyValue = true;
};

// Whether the check looks at sentences of this address: a planned one, the
// same sentence type from another talker, or a longer address that begins
// with a planned one (PGRME for PGRM). A table of only these never
// fills up with the rest of a busy bus.
bool concernsPlan(const std::vector<SentenceDefinition>& plan, std::string_view address);

PlanCheck checkPlan(const std::vector<SentenceDefinition>& plan, const FieldTable& table, const ReaderCounts& counts,
                    const PlanView& view);

}  // namespace kz417
