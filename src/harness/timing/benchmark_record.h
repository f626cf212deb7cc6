// benchmark's record: every target's repetitions of the window's timed run, their figures and
// costs per conversion, the ratios of each width's runs to its reference repetition by
// repetition, and the machine they ran on; the command prints its lines or its JSON, the report
// page draws the same record.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "harness/machine/run_context.h"
#include "harness/progress.h"
#include "harness/timing/bench_targets.h"
#include "harness/timing/conversion_timing.h"
#include "harness/timing/ranking.h"
#include "harness/timing/ratio_ranking.h"
#include "harness/timing/repetition.h"

struct TBenchmarkRuns {
  std::string label;
  TSweepWidth width;
  bool reference;
  std::vector<TTimedRun> runs;  // the repetitions that ran, in order
  TConversionTimings timings;   // their measured loops, when timed
  bool fault = false;           // an x87 fault was caught in a repetition
  bool clockSetBack = false;    // in a repetition
  std::optional<std::string> error;  // what ended its runs: then it has no figure
};

struct TBenchmarkRecord {
  int repeat = 1;
  bool timed = false;  // the loops were measured (--repeat)
  std::vector<TBenchmarkRuns> targets;
  // When timed: the targets without an error as the ratios rank them, and the ratios of each
  // width whose reference ran beside a candidate.
  std::vector<TRankedRun> timedRuns;
  std::vector<TWidthRatios> ratios;
  TRunContext machine;
};

struct TBenchmarkPlan {
  std::vector<TBenchTarget> targets;
  int repeat = 1;
  bool timed = false;
  std::optional<int> cpu;  // the CPU the process is pinned to, for the machine record
};

// Runs the targets under the control word loaded now, round by round: every target's r-th
// repetition runs in round r, so that a target and the reference of its width are measured side
// by side and their ratio pairs round by round. A target whose run failed runs no more.
TBenchmarkRecord RunBenchmarkPlan(const TBenchmarkPlan& plan, const TProgressReport& progress = {});

// The record of these runs, their ratios ranked.
TBenchmarkRecord BenchmarkRecordOf(int repeat, bool timed, std::vector<TBenchmarkRuns> targets, TRunContext machine);

// The spread of a target's steady-clock nanoseconds per conversion over its repetitions.
TSpread NanosecondsSpread(const TBenchmarkRuns& runs);

// What benchmark prints for a target without an error: the last run's report line (its figure
// text made under the control word loaded now, as the window makes it), with the spread of the
// nanoseconds per conversion and the indented lines of the costs when timed.
std::vector<std::string> BenchmarkTargetLines(const TBenchmarkRecord& record, std::size_t target);
// What cannot be trusted in a target's figures: the clock set back, repetitions far apart.
std::vector<std::string> BenchmarkTargetWarnings(const TBenchmarkRecord& record, std::size_t target);
// The rankings of the widths, after the targets' lines.
std::vector<std::string> BenchmarkRankingLines(const TBenchmarkRecord& record);
