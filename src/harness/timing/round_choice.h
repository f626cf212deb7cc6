// Which of a width's rounds rank counts. A trial that was preempted (another process took the
// CPU) measures that process as much as the routine, by a factor of several: a width's round with
// one is left out while enough rounds run clean. On a machine so busy that fewer than wanted ran
// clean after PreemptedRoundsFactor times as many, the rounds are counted all alike and the
// figures carry a warning. Decided on the rounds' preemption alone, so that it can be tried on
// fixed data.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <vector>

#include "core/width.h"

inline constexpr int PreemptedRoundsFactor = 3;

// How many rounds a ranking wants of each width, and whether that is also the most it counts
// (--rounds N: exactly N; for a time, every round that qualifies, at least MinimumMedianIntervalSample).
struct TRoundRule {
  int wanted = 0;
  bool capped = false;
};
TRoundRule RoundRuleOf(std::optional<int> rounds);

// A width's full rounds so far, in order: true where a trial of the round was preempted.
using TRoundPreemption = std::vector<bool>;

// The rounds of a width enough to stop on: `wanted` clean, or PreemptedRoundsFactor times as
// many in all (the fallback).
bool WidthRoundsEnough(const TRoundPreemption& preempted, const TRoundRule& rule);
// The rounds of every width enough to stop on.
bool RoundsEnough(const std::map<TSweepWidth, TRoundPreemption>& preempted, const TRoundRule& rule);
// The clean rounds every width has counted so far, at most `wanted`: the progress of --rounds.
int RoundsCountedSoFar(const std::map<TSweepWidth, TRoundPreemption>& preempted, const TRoundRule& rule);

struct TRoundChoice {
  std::vector<std::size_t> counted;  // the indices of the rounds counted, in order
  // The preempted rounds left out that would have counted had they run clean.
  int leftOut = 0;
  // The preempted rounds counted all the same, as too few ran clean (the fallback; a warning).
  int keptPreempted = 0;
};

// The rounds of a width that count, once the trials have stopped.
TRoundChoice ChooseRounds(const TRoundPreemption& preempted, const TRoundRule& rule);
