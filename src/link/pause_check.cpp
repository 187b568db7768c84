#include "link/pause_check.h"

#include <algorithm>
#include <limits>

namespace kz417 {
namespace {

// Schedule sums of 0.01 s steps are not exact in binary.
constexpr double rounding = 1e-9;
constexpr double never = std::numeric_limits<double>::infinity();

}  // namespace

RunJudgement judgePauses(std::span<const TimedByte> run, const PauseLimits& limits) {
  RunJudgement judgement;
  const std::size_t count = run.size();
  if (count < 2) return judgement;

  // Where each byte stands on the schedule, from the run's first byte.
  std::vector<double> schedule(count, 0.0);
  for (std::size_t i = 1; i < count; ++i) schedule[i] = schedule[i - 1] + run[i].pause;

  std::size_t firstReadEnd = 0;
  while (firstReadEnd + 1 < count && run[firstReadEnd + 1].time == run[0].time) ++firstReadEnd;
  const double judgedFrom =
      firstReadEnd + 1 < count ? schedule[firstReadEnd + 1] + limits.settling - rounding : never;
  auto judged = [&](std::size_t i) { return schedule[i] >= judgedFrom; };
  auto inWindow = [&](std::size_t k, std::size_t i) {
    return k + 1 == i || schedule[i] - schedule[k] <= limits.window + rounding;
  };
  // The earliest byte I may have come by the schedule, as the bytes
  // FROM to UPTO (not included) within its window tell it.
  auto earliest = [&](std::size_t i, std::size_t from, std::size_t upTo) {
    double bound = never;
    for (std::size_t k = upTo; k-- > from;) {
      if (!inWindow(k, i)) break;
      bound = std::min(bound, run[k].time + schedule[i] - schedule[k]);
    }
    return bound;
  };

  std::vector<bool> found(count, false);
  for (std::size_t i = 1; i < count; ++i) {
    if (!judged(i)) {
      ++judgement.unjudged;
      continue;
    }
    ++judgement.judged;
    const double bound = earliest(i, 0, i);
    if (run[i].time < bound - limits.tolerance) {
      found[i] = true;
      // The byte before it came no sooner than the bound less its pause.
      judgement.shortPauses.push_back({i, std::max(0.0, run[i].time - (bound - run[i].pause))});
    }
  }

  // Had the pause before byte I been cut by C, I and every byte after it
  // would have come C sooner; a later byte M shows it once it comes sooner
  // than the bytes before I allow, unless the bytes from I on (moved with
  // it) already excuse it.
  for (std::size_t i = 1; i < count; ++i) {
    if (!judged(i) || found[i]) continue;
    double shows = never;
    for (std::size_t m = i; m < count && inWindow(i - 1, m); ++m) {
      const double late = run[m].time + limits.tolerance;
      if (late >= earliest(m, i, m)) continue;
      shows = std::min(shows, late - earliest(m, 0, i));
    }
    judgement.unseenCuts.push_back(shows);
  }
  return judgement;
}

}  // namespace kz417
