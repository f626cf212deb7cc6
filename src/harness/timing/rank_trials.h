// rank's trials: many short trials of each target, interleaved in a fresh random order every
// round, all targets of a width on the same stretch of the sweep, in several worker processes
// one after the other. A routine from outside the program is probed on the edge cases first and
// checked around each of its trials, each bounded by its time limit. A width's round in which a
// trial was preempted is left out while enough rounds run without.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "harness/progress.h"
#include "harness/timing/bench_targets.h"
#include "harness/timing/ranked_run.h"

inline constexpr int DefaultRankProcesses = 6;

struct TRankPlan {
  std::vector<TBenchTarget> targets;
  double seconds = 3;         // rank for this long
  std::optional<int> rounds;  // or for this many counted rounds of each width
  // Per width of the targets: the index of the target every other one of its width is divided
  // by, round by round (the width's reference unless another was chosen).
  std::map<TSweepWidth, std::size_t> baselines;
  // Each routine from outside the program is validated on the edge cases before the trials, and
  // one that disagrees with the reference is not ranked; false ranks it all the same.
  bool validate = true;
  // The worker processes the trials run in, one after the other, each a fresh process with its
  // share of the time or of the rounds (at most one per 6 rounds or per half a second), each on
  // another of the CPUs the process may run on, drawn at random (all on one where it is pinned).
  int processes = DefaultRankProcesses;
};

// What the trials give the report: every run's timings.
struct TRankTrials {
  std::vector<TRankedRun> runs;  // in the order of the plan's targets
  std::map<TSweepWidth, std::int64_t> steps;
  int rounds = 0;
  double elapsed = 0;
  // Per width, the rounds left out because a trial of the width was preempted (another process
  // took the CPU) that would have counted had they run clean, and those ranked although one was,
  // as too few ran without (round_choice.h).
  std::map<TSweepWidth, int> leftOut;
  std::map<TSweepWidth, int> keptPreempted;
  // The worker processes that ran, the CPU each was placed on, and per width the worker of each
  // counted round.
  int processes = 1;
  std::vector<int> processCpus;
  std::map<TSweepWidth, std::vector<int>> roundProcess;
  // The share of the other CPUs' time that was busy while the trials ran (machine_load.h); none
  // where the kernel's counts could not be read.
  std::optional<double> otherCpusBusy;
};

// The trials, under the control word loaded now; `progress` told about every round (about five
// times a second). They stop at the first fault of a routine, or a worker process that gave no
// result, and throw TRoutineFailure, "<label of the trial it was in>: <failure>"; a routine from
// outside the program that disagrees with the reference on the edge cases (with
// `plan.validate`) TRoutineDisagreement, "<label>: not ranked: ...".
TRankTrials RunRankTrials(const TRankPlan& plan, const TProgressReport& progress = {});
