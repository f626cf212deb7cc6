// What a benchmark or a ranking times: a candidate's run through its slot, or a reference run.
#pragma once

#include <cstddef>
#include <map>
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

// Adds to `targets` what a paired ranking needs: the reference of every width present (from
// `available`), and each of `baselines` not among them; returns the baseline of each width, an
// index into `targets`. TWorkbenchError for two baselines of one width.
std::map<TSweepWidth, std::size_t> AddBaselines(std::vector<TBenchTarget>& targets,
                                                const std::vector<TBenchTarget>& baselines,
                                                const std::vector<TBenchTarget>& available);

// The child process bound of timing the targets: the longest of their routines' bounds, or none
// when every one is built into the program.
std::optional<int> IsolatedSecondsOf(const std::vector<TBenchTarget>& targets);
