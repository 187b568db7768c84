#pragma once

#include <cstddef>
#include <vector>

namespace kz417::bench {

// A sample of durations or counts, summarised the way the table shows it.
struct Summary {
  std::size_t count = 0;
  double min = 0;
  double median = 0;
  double p99 = 0;  // nearest rank: no more than 1 % of the sample lies above it
  double max = 0;
  double mean = 0;
};

Summary summarize(std::vector<double> sample);

// "met" or "MISSED".
const char* verdict(bool met);

// A row of the table: WHAT, the summary's figures times SCALE in FORMAT,
// the goal, and whether it was met. A row without a goal of its own (empty,
// or a baseline or figure for comparison in parentheses) gets no verdict.
void printSummaryRow(const char* what, const Summary& summary, double scale, const char* format, const char* goal,
                     bool met);

}  // namespace kz417::bench
