// validate --exhaustive: its options and help, and the run they ask for (exhaustive/exhaustive_run.h)
// printed as lines or JSON.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_candidates.h"
#include "harness/exhaustive/exhaustive_run.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

struct TExhaustiveOptions {
  bool exhaustive = false;
  std::uint64_t stride = 1;
  unsigned threads = 0;  // --threads; 0: one per CPU the job was given
};

// --exhaustive and --stride N on the validate command. --exhaustive excludes each of `excluded`
// (the options of a control word or an output it does not have); --stride needs --exhaustive.
// Returns --exhaustive.
CLI::Option* AddExhaustiveOptions(CLI::App& validate, TExhaustiveOptions& options,
                                  const std::vector<CLI::Option*>& excluded);

// The validate command's help on --exhaustive: its output paragraph and an example line.
inline constexpr std::string_view ExhaustiveOutputHelp =
    R"(  --exhaustive prints, per candidate, the report line, one indented line per rounding mode (the
  values checked, all agreed or the number that disagreed with the first of them in pattern
  order: bit pattern, shortest decimal text, and the reference's and the candidate's results with
  their invalid flags; the time and the values checked per second) and a line for all four modes
  with the number of threads. Where the reference disagreed with the store model, one more
  indented line per rounding mode names the unit's fault with the first such pattern, its
  shortest decimal text, the reference's and the model's results and invalid flags, and the
  count; stderr then says no verdict of the run can be trusted (exit status 3) and no report
  line says "Passed": "not trusted: the x87 unit is at fault" instead. A loaded routine (--load)
  is checked in a child process of its own, the unit watched: per stretch of 256 patterns the
  reference runs alone on a freshly initialised unit, then the routine, whose calls are checked
  (the control word after each, the rest at the stretch's end, the stretch called again one by
  one where anything changed); the first call that changes the unit stops the check ("stopped
  at 0x... by a change of the x87 unit", the later modes "not run"), an error on stderr with
  exit status 2. --json prints one JSON document with the same content instead (stoppedAt,
  error).)";
inline constexpr std::string_view ExhaustiveExample = "  roundbench-cli validate --exhaustive RoundSingleTern2";

// The labels named (default: the Single candidates of the default run), each of which must be a
// Single one (TUsageError otherwise), checked by RunExhaustive and printed; `shard` ("K/N" or empty) the part
// of the patterns to check.
int RunExhaustiveValidation(const std::vector<std::string>& labels, const TCandidateSet& candidates,
                            const TExhaustiveOptions& options, const std::string& shard, bool json,
                            const std::string& junit);

// The exit status of a run, with the unit's fault reported on stderr: 3 when the reference
// disagreed with the model anywhere, else 2 when a check gave no result, 0 when every candidate
// agreed everywhere and 1 otherwise.
int ExhaustiveExitStatus(const TExhaustiveRun& run);
