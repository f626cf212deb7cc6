// The runs of the three commands of roundbench-cli, once their options have been read. Each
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
#include "cli/control_settings.h"
#include "core/unit_watch.h"

inline constexpr int ExitPassed = 0;
inline constexpr int ExitValidationFailed = 1;
inline constexpr int ExitUnusable = 2;
// A case or exhaustive run found the reference (the x87 unit itself) disagreeing with the store
// model.
inline constexpr int ExitUnitFault = 3;

// How a run says that the reference disagreed with the store model, so that nobody trusts its
// other verdicts.
inline constexpr std::string_view UnitFaultWords =
    "the x87 unit on this machine does not round as the architecture defines";

struct TValidateRequest {
  std::vector<TCliCandidate> candidates;
  std::vector<TControlChoice> controls;  // one, or all twelve for --matrix
  bool matrix = false;
  bool verbose = false;
  bool json = false;
};
int RunValidate(const TValidateRequest& request);

// Where a report page and a plot go (--html, --svg); empty for none.
struct TReportFiles {
  std::string html;
  std::string svg;
};

// A benchmark run: a candidate's run through its slot, or a reference run.
struct TBenchTarget {
  std::string label;
  TSweepWidth width;
  std::optional<TCliCandidate> candidate;  // none for a reference run
};

// The three reference runs, in the order "Benchmark All" starts with, then the candidates' runs.
std::vector<TBenchTarget> TargetsOf(const std::vector<TCliCandidate>& candidates);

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
};
// Short trials of every target, interleaved in a fresh random order every round.
int RunRank(const TRankRequest& request);

// Adds to `targets` what a paired ranking needs: the reference of every width present, and
// each of `baselineLabels` (from `available`) not among them; returns the baseline of each
// width. Two baselines of one width are refused with TUsageError.
std::map<TSweepWidth, std::size_t> AddBaselines(std::vector<TBenchTarget>& targets,
                                                const std::vector<std::string>& baselineLabels,
                                                const std::vector<TBenchTarget>& available);

struct TConvertRequest {
  std::string value;
  TControlChoice control;
};
int RunConvert(const TConvertRequest& request);

// Prints "roundbench-cli: <message>" on stderr.
void ReportError(std::string_view message);

// A fault that the SIGFPE handler recorded since the last call, as the window's top-level handler
// takes it after a command: a routine left an unmasked exception pending and the handler masked
// every exception to let the run finish. The unit is reinitialised with the control word last
// applied, so the next run works under the chosen settings again. Returns the fault's message.
std::optional<std::string> TakeX87Fault();

// A fault during a checked run in a child process, as it travels back: whether the handler
// caught one, and the words in force then.
struct TCheckedFault {
  bool caught;
  TFaultWords words;
};
// TakeX87Fault's record, with the words.
TCheckedFault TakeCheckedFault();

// The error of a checked run, for "<label>: <error>": the change of the unit the run stopped at
// (UnitChangeText, with the fault's words when one was caught), the fault, or none.
std::optional<std::string> CheckedError(const std::optional<TUnitWatch>& change, const TCheckedFault& fault);
