#include "harness/timing/bench_targets.h"

#include <algorithm>

#include "core/candidates.h"
#include "core/width.h"

std::vector<TBenchTarget> TargetsOf(const std::vector<TRoutine>& candidates) {
  std::vector<TBenchTarget> targets = {{std::string(ReferenceExtendedLabel), TSweepWidth::Extended, std::nullopt},
                                       {std::string(ReferenceDoubleLabel), TSweepWidth::Double, std::nullopt},
                                       {std::string(ReferenceSingleLabel), TSweepWidth::Single, std::nullopt}};
  for (const auto& candidate : candidates) targets.push_back({candidate.label, candidate.Width(), candidate});
  return targets;
}

std::vector<TBenchTarget> RankDefaultTargets(const std::vector<TRoutine>& defaults) {
  const std::vector<TBenchTarget> all = TargetsOf(defaults);
  std::vector<TBenchTarget> targets;
  for (TSweepWidth width : AllWidths) {
    if (std::ranges::none_of(defaults, [&](const TRoutine& c) { return c.Width() == width; })) continue;
    for (const TBenchTarget& target : all)
      if (target.width == width) targets.push_back(target);
  }
  return targets;
}

std::optional<int> IsolatedSecondsOf(const std::vector<TBenchTarget>& targets) {
  std::optional<int> seconds;
  for (const TBenchTarget& target : targets)
    if (target.candidate && target.candidate->isolatedSeconds)
      seconds = std::max(seconds.value_or(0), *target.candidate->isolatedSeconds);
  return seconds;
}
