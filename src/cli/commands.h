// The runs of the commands of roundbench-cli, once their options have been read. Each
// prints its lines on stdout and returns the exit status: 0 when everything passed, 1 when a
// validation failed, 2 for a conversion error or an x87 fault in a run (its message on stderr),
// 3 when the reference (the x87 unit) disagreed with the store model.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_candidates.h"
#include "cli/exit_status.h"
#include "cli/program.h"
#include "core/control_settings.h"
#include "core/verdict_text.h"
#include "harness/isolation/checked_fault.h"
#include "harness/report/report_page.h"
#include "harness/timing/bench_targets.h"
#include "harness/timing/rank_trials.h"

struct TBenchmarkRequest {
  std::vector<TBenchTarget> targets;
  TControlChoice control;
  int repeat = 1;      // 1 without --repeat
  bool timed = false;  // --repeat given: add the steady-clock nanoseconds per conversion
  bool json = false;
  std::optional<int> cpu;  // --cpu: pin the process to this CPU first
  TReportFiles report;     // with --repeat
};
int RunBenchmark(const TBenchmarkRequest& request);

struct TRankRequest {
  TRankPlan plan;  // the targets, their baselines, the time or rounds, the worker processes
  TControlChoice control;
  std::optional<int> cpu;
  bool json = false;
  TReportFiles report;
};
// Short trials of every target, interleaved in a fresh random order every round.
int RunRank(const TRankRequest& request);

struct TConvertRequest {
  std::string value;
  TControlChoice control;
  std::optional<std::string> width;  // --width
};
int RunConvert(const TConvertRequest& request, const TCandidateSet& candidates);

// Pins the process to `cpu` when one is given (--cpu); throws TUsageError with the reason when it
// may not run there.
void PinForTiming(std::optional<int> cpu);
