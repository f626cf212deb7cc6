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
#include "core/control_settings.h"
#include "core/verdict_text.h"
#include "harness/isolation/checked_fault.h"
#include "harness/report/report_page.h"
#include "harness/timing/bench_targets.h"

inline constexpr int ExitPassed = 0;
inline constexpr int ExitValidationFailed = 1;
inline constexpr int ExitUnusable = 2;
// A case or exhaustive run found the reference (the x87 unit itself) disagreeing with the store
// model.
inline constexpr int ExitUnitFault = 3;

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
};
int RunConvert(const TConvertRequest& request);

// Prints "roundbench-cli: <message>" on stderr.
void ReportError(std::string_view message);
// "roundbench-cli: warning: <warning>" on stderr.
void ReportWarning(std::string_view warning);

// Pins the process to `cpu` when one is given (--cpu); false, with the reason on stderr, when
// it may not run there.
bool PinForTiming(std::optional<int> cpu);
