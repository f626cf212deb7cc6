/*
 * Checks Single candidates over the float bit patterns and reports the verdicts as lines, JSON or
 * JUnit XML. The options are bound to a TExhaustiveOptions while the command line is set up; after
 * parsing, RunExhaustiveValidation turns them and the labels into one request, refusing candidates
 * of another width before anything runs. The request then goes through the run, the printing and
 * the JUnit file, and the finished run is reduced to an exit status.
 */
#include "cli/exhaustive_command.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/junit_output.h"
#include "cli/number_option.h"
#include "cli/progress_line.h"
#include "cli/shard_option.h"
#include "core/control_settings.h"
#include "harness/exhaustive/exhaustive_junit.h"
#include "harness/exhaustive/exhaustive_views.h"

namespace {

// The run's lines or JSON document, the errors after each entry's lines, then the exit status.
// The lines wait for the whole run: a fault of the unit that any candidate's check finds makes
// every verdict of the run untrusted.
int PrintExhaustiveRun(const TExhaustiveRequest& request, bool json, const std::string& junit) {
  TProgressLine progress;
  // The callback for a finished entry only clears the progress line; it must not print the entry,
  // whose verdict may still be overturned by a fault found with a later candidate.
  const TExhaustiveRun run =
      RunExhaustive(request, progress.Report(), [&](const TExhaustiveEntry&) { progress.Clear(); });
  if (json) PrintJson(ExhaustiveRunJson(run));
  for (const TExhaustiveEntry& entry : run.entries) {
    if (!json) {
      // The fault flag is the whole run's, not the entry's: if the unit fails during the second
      // candidate's check, the first one's lines lose their trust too.
      for (const std::string& line : ExhaustiveEntryLines(entry, run.UnitFaulty())) std::cout << line << '\n';
      // Flushed before the error below goes to stderr, so that on a terminal an entry's lines come
      // before its error.
      std::cout << std::flush;
    }
    if (entry.error) ReportError(entry.label + ": " + *entry.error);
  }
  // Written before the status is worked out and whatever the verdict, so a failed run leaves its
  // test results as well.
  WriteJUnit(junit, {ExhaustiveRunJUnit(run)});
  return ExhaustiveExitStatus(run);
}

}  // namespace

// The order of the tests ranks the outcomes: a run with a unit fault and a disagreeing candidate
// gives 3, not 1, and one with a check without result and a disagreement gives 2.
int ExhaustiveExitStatus(const TExhaustiveRun& run) {
  if (run.UnitFaulty()) {
    ReportError(UnitFaultWarning());
    return ExitUnitFault;
  }
  if (run.Failed()) return ExitUnusable;
  return run.Passed() ? ExitPassed : ExitValidationFailed;
}

CLI::Option* AddExhaustiveOptions(CLI::App& validate, TExhaustiveOptions& options,
                                  const std::vector<CLI::Option*>& excluded) {
  auto* exhaustive = validate.add_flag("--exhaustive", options.exhaustive,
                                       "Check Single candidates on every one of the 2^32 bit patterns\n"
                                       "under each of the four rounding modes, over all cores, with the\n"
                                       "invalid-operation exception masked: out-of-range values,\n"
                                       "infinities and NaNs must give the integer indefinite and raise\n"
                                       "the invalid flag, as the reference does. The reference itself is\n"
                                       "checked against the exact model of the x87 integer store on every\n"
                                       "pattern (result and invalid flag): if it disagrees, the unit is\n"
                                       "at fault and the exit status is 3. Default LABELs: the Single\n"
                                       "ones of the default run");
  for (CLI::Option* option : excluded) exhaustive->excludes(option);
  // Both bounds must have the same type for T to be deduced, hence the spelled-out std::uint64_t.
  // A stride of 0 is refused; 3 would check patterns 0, 3, 6 and so on.
  RequireNumberIn(
      validate.add_option("--stride", options.stride, "With --exhaustive: check every N-th pattern only, from 0"),
      std::uint64_t{1}, SinglePatternCount)
      ->type_name("N")
      ->needs(exhaustive);
  return exhaustive;
}

int RunExhaustiveValidation(const std::vector<std::string>& labels, const TCandidateSet& candidates,
                            const TExhaustiveOptions& options, const std::string& shard, bool json,
                            const std::string& junit) {
  std::vector<TRoutine> singles;
  for (const auto& candidate : candidates.defaults)
    if (candidate.Width() == TSweepWidth::Single) singles.push_back(candidate);
  TExhaustiveRequest request;
  // Labels are looked up among all candidates, not just the Single ones, so a label of another
  // width gets the message below that states its width.
  request.candidates = ResolveLabels(labels, candidates.All(), singles);
  for (const auto& candidate : request.candidates)
    if (candidate.Width() != TSweepWidth::Single)
      throw TUsageError("--exhaustive checks Single candidates; " + candidate.label + " is " +
                        std::string(RoundWidthName(candidate.Width())));
  // Reached without LABELs when the defaults hold no Single routine, for example when --load
  // brought only double ones.
  if (request.candidates.empty()) throw TUsageError("--exhaustive: no Single candidate to check");
  request.stride = options.stride;
  request.threads = options.threads;
  if (shard.empty()) return PrintExhaustiveRun(request, json, junit);
  request.shard = ParseShardOption(shard);
  return WithShardOption(shard, [&] { return PrintExhaustiveRun(request, json, junit); });
}
