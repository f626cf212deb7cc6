// benchmark's record: every target's repetitions of the window's timed run, their figures and
// costs per conversion, the ratios of each width's runs to its reference repetition by
// repetition, the machine they ran on and the warnings about them; its views (text, JSON:
// benchmark_views.h; the page: report_page.h) draw it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/control_settings.h"
#include "harness/machine/run_context.h"
#include "harness/progress.h"
#include "harness/ranking/ratio_ranking.h"
#include "harness/timing/bench_targets.h"
#include "harness/timing/conversion_timing.h"
#include "harness/timing/ranked_run.h"
#include "harness/timing/repetition.h"

struct TBenchmarkRuns {
  std::string label;
  TSweepWidth width;
  bool reference;
  std::vector<TTimedRun> runs;       // the repetitions that ran, in order
  TConversionTimings timings;        // their measured loops, when timed
  bool fault = false;                // an x87 fault was caught in a repetition
  bool clockSetBack = false;         // in a repetition
  std::optional<std::string> error;  // what ended its runs: then it has no figure
  // What cannot be trusted in its figures (the clock set back, repetitions far apart); none for
  // a target with an error, which has no figure.
  std::vector<std::string> warnings;
  // What ends the command in an error: an error that stopped the runs, or a fault caught in one.
  bool Failed() const { return error || fault; }
};

struct TBenchmarkRecord {
  TControlChoice control;
  int repeat = 1;
  bool timed = false;  // the loops were measured (--repeat)
  std::vector<TBenchmarkRuns> targets;
  // When timed: the targets without an error as the ratios rank them, and the ratios of each
  // width whose reference ran beside a candidate.
  std::vector<TRankedRun> timedRuns;
  std::vector<TWidthRatios> ratios;
  TRunContext machine;
  // The machine's warnings (machine_warnings.h), then each target's.
  std::vector<std::string> warnings;
  // Whether any target's runs Failed(), which ends the command in an error.
  bool Failed() const;
};

struct TBenchmarkPlan {
  std::vector<TBenchTarget> targets;
  int repeat = 1;
  bool timed = false;
  TControlChoice control;   // the control word loaded, by name
  TMachineContext machine;  // where the runs run, read before them
  std::optional<int> cpu;   // the CPU the process is pinned to
};

// Runs the targets under the control word loaded now, round by round: every target's r-th
// repetition runs in round r, so that a target and the reference of its width are measured side
// by side and their ratio pairs round by round. A target whose run failed runs no more.
TBenchmarkRecord RunBenchmarkPlan(const TBenchmarkPlan& plan, const TProgressReport& progress = {});

// The record of these runs of `plan` in `context`, their ratios ranked, their warnings derived
// (a target's from its runs, the clock set back or repetitions far apart).
TBenchmarkRecord BenchmarkRecordOf(const TBenchmarkPlan& plan, std::vector<TBenchmarkRuns> targets,
                                   const TRunContext& context);

// The spread of a target's steady-clock nanoseconds per conversion over its repetitions.
TSpread NanosecondsSpread(const TBenchmarkRuns& runs);

// The position of a target among the timed runs (the targets without an error, in order), or
// none when the record is not timed or the target has an error.
std::optional<std::size_t> TimedIndex(const TBenchmarkRecord& record, std::size_t target);
