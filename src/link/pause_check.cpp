#include "link/pause_check.h"

#include <algorithm>
#include <cmath>

namespace kz417 {
namespace {

// Schedule sums of 0.01 s steps are not exact in binary.
constexpr double rounding = 1e-9;
constexpr double never = std::numeric_limits<double>::infinity();

}  // namespace

RunJudgement judgePauses(std::span<const TimedByte> run, double tolerance) {
  RunJudgement judgement;
  const std::size_t count = run.size();
  if (count < 2) return judgement;
  judgement.hiddenCuts.assign(count - 1, 0.0);

  // Where each byte stands on the schedule, from the run's first byte.
  std::vector<double> schedule(count, 0.0);
  for (std::size_t i = 1; i < count; ++i) schedule[i] = schedule[i - 1] + run[i].pause;
  auto known = [&](std::size_t k) { return !std::isinf(run[k].earliest); };
  auto span = [&](std::size_t k) { return run[k].latest - run[k].earliest; };

  // from[I]: the nearest byte before I whose arrival is known, since the
  // last pause found short; count where there is none.
  std::vector<std::size_t> from(count, count);
  std::size_t nearest = known(0) ? 0 : count;
  std::vector<bool> found(count, false);
  for (std::size_t i = 1; i < count; ++i) {
    from[i] = nearest;
    if (nearest == count && judgement.untimed + 1 == i) judgement.untimed = i;
    if (nearest < count) {
      // I came no sooner than DUE had every pause since NEAREST been kept.
      const double due = run[nearest].earliest + schedule[i] - schedule[nearest];
      if (run[i].latest < due - tolerance - rounding) {
        found[i] = true;
        // The byte before it came no sooner than DUE less this pause.
        judgement.shortPauses.push_back({i, std::max(0.0, run[i].latest - (due - run[i].pause))});
        nearest = count;
      }
    }
    if (known(i)) nearest = i;
  }

  // Had pause I been SHORT below its stated length, with every other pause
  // as it was, byte I and each byte after it would have come sooner, each
  // within its read's span (latest - earliest) of its arrival. It would
  // have shown at I, or else at the first byte after I whose arrival is
  // known, judged from the byte before I that was. The largest shortfall
  // that shows at neither:
  for (std::size_t i = 1; i < count; ++i) {
    if (found[i]) continue;
    const std::size_t k = from[i];
    double hidden = never;
    if (k < count) {
      const double base = run[k].earliest - schedule[k];
      if (known(i)) {
        // From the latest the byte before could have come.
        hidden = run[i - 1].latest - schedule[i - 1] - base + span(i) + tolerance;
      } else {
        std::size_t m = i + 1;
        while (m < count && !known(m)) ++m;
        // M came sooner than owed by the shortfall, less what the pauses
        // from I on may have run long: no more than M's latest shows.
        if (m < count) hidden = run[i].pause + tolerance - base + run[m].latest + span(m) - schedule[m];
      }
    }
    judgement.hiddenCuts[i - 1] = std::max(hidden, tolerance);
  }
  return judgement;
}

double earliestArrival(const ReadMoments& read, const ReceivePath& path) {
  // Bytes that came together, or found waiting, were read late by an
  // amount nothing shows.
  if (read.count != 1 || !read.waited) return unknownArrival;
  return std::max(read.seenEmpty, read.stamp - path.wakeUp) - path.latency;
}

}  // namespace kz417
