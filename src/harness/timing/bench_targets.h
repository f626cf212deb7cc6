// What a benchmark or a ranking times: a candidate's run through its slot, or a reference run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "harness/routine.h"

struct TBenchTarget {
  std::string label;
  TSweepWidth width;
  std::optional<TRoutine> candidate;  // none for a reference run
};

// The three reference runs, in the order "Benchmark All" starts with, then the candidates' runs.
std::vector<TBenchTarget> TargetsOf(const std::vector<TRoutine>& candidates);

// What rank ranks without LABELs: the runs of `defaults` grouped by width, each width's
// reference first.
std::vector<TBenchTarget> RankDefaultTargets(const std::vector<TRoutine>& defaults);

// The child process bound of timing the targets: the longest of their routines' bounds, or none
// when every one is built into the program.
std::optional<int> IsolatedSecondsOf(const std::vector<TBenchTarget>& targets);
