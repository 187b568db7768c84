/*
 * Boils a sample down to a few figures and prints them as one row of a table. The sample is taken
 * by value because it is sorted in place, and the median and the 99th percentile are read from
 * that order.
 */
#include "statistics.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <numeric>

namespace kz417::bench {
namespace {

// Nearest rank: the smallest value with at least the fraction of the sample
// at or below it.
double rank(const std::vector<double>& sorted, double fraction) {
  const auto count = static_cast<double>(sorted.size());
  // For 150 values and 0.99, the ceiling of 148.5 is rank 149, which is index 148 and leaves one
  // value above it.
  auto index = static_cast<std::size_t>(std::ceil(fraction * count));
  if (index > 0) --index;
  return sorted[std::min(index, sorted.size() - 1)];
}

}  // namespace

Summary summarize(std::vector<double> sample) {
  Summary summary;
  // An empty sample gives all zeros; rank() and the median rely on at least one value.
  if (sample.empty()) return summary;
  std::sort(sample.begin(), sample.end());
  summary.count = sample.size();
  summary.min = sample.front();
  summary.max = sample.back();
  const std::size_t middle = sample.size() / 2;
  // An even count has no middle value: of four, those at index 1 and 2 are averaged.
  summary.median = sample.size() % 2 == 1 ? sample[middle] : (sample[middle - 1] + sample[middle]) / 2;
  summary.p99 = rank(sample, 0.99);
  summary.mean = std::accumulate(sample.begin(), sample.end(), 0.0) / static_cast<double>(sample.size());
  return summary;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

void printSummaryRow(const char* what, const Summary& summary, double scale, const char* format, const char* goal,
                     bool met) {
  std::printf("  %-40s", what);
  for (const double value : {summary.min, summary.median, summary.p99, summary.max}) std::printf(format, value * scale);
  const bool judged = goal[0] != '\0' && goal[0] != '(';
  std::printf("  %-26s %s\n", goal, judged ? verdict(met) : "");
}

}  // namespace kz417::bench
