#include "harness/timing/round_choice.h"

#include <algorithm>

#include "harness/statistics/sample_statistics.h"

namespace {

int CleanRounds(const TRoundPreemption& preempted) { return static_cast<int>(std::ranges::count(preempted, false)); }

}  // namespace

TRoundRule RoundRuleOf(std::optional<int> rounds) {
  return {rounds.value_or(static_cast<int>(MinimumMedianIntervalSample)), rounds.has_value()};
}

bool WidthRoundsEnough(const TRoundPreemption& preempted, const TRoundRule& rule) {
  return CleanRounds(preempted) >= rule.wanted ||
         static_cast<int>(preempted.size()) >= PreemptedRoundsFactor * rule.wanted;
}

bool RoundsEnough(const std::map<TSweepWidth, TRoundPreemption>& preempted, const TRoundRule& rule) {
  return std::ranges::all_of(preempted, [&](const auto& entry) { return WidthRoundsEnough(entry.second, rule); });
}

int RoundsCountedSoFar(const std::map<TSweepWidth, TRoundPreemption>& preempted, const TRoundRule& rule) {
  int counted = rule.wanted;
  for (const auto& [width, flags] : preempted) counted = std::min(counted, CleanRounds(flags));
  return counted;
}

TRoundChoice ChooseRounds(const TRoundPreemption& preempted, const TRoundRule& rule) {
  // With enough clean rounds the preempted ones are left out; without, all count alike.
  const bool leaveOut = CleanRounds(preempted) >= rule.wanted;
  TRoundChoice choice;
  for (std::size_t round = 0; round < preempted.size(); ++round) {
    // Rounds after the last one counted are not counted, preempted or not: none of them is
    // left out for its preemption.
    if (rule.capped && static_cast<int>(choice.counted.size()) == rule.wanted) break;
    if (preempted[round] && leaveOut) {
      ++choice.leftOut;
      continue;
    }
    choice.counted.push_back(round);
    choice.keptPreempted += preempted[round];
  }
  return choice;
}
