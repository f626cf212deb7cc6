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


struct TBenchmarkRequest {
  std::vector<TBenchTarget> targets;
  TControlChoice control;
  int repeat = 1;  // 1 without --repeat
  bool timed = false;  // --repeat given: add the steady-clock nanoseconds per conversion
  bool json = false;
  std::optional<int> cpu;  // --cpu: pin the process to this CPU first
  TReportFiles report;     // with --repeat
};
int RunBenchmark(const TBenchmarkRequest& request);

struct TRankRequest {
  std::vector<TBenchTarget> targets;
  // Per width of the targets: the index of the target every other one of its width is divided
  // by, round by round (the width's reference unless --baseline chose another).
  std::map<TSweepWidth, std::size_t> baselines;
  TControlChoice control;
  double seconds = 3;           // --seconds: rank for this long
  std::optional<int> rounds;    // --rounds: or for this many rounds
  std::optional<int> cpu;
  bool json = false;
  TReportFiles report;
  bool validate = true;  // not --no-validate: loaded routines checked on the edge cases first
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
