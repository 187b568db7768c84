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

}  // namespace kz417::bench
