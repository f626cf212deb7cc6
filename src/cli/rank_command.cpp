// rank: many short trials of each candidate and reference, interleaved in a fresh random order
// every round, then per width each one's cost relative to the width's baseline in the same
// round, with its interval, and the ranking on those paired ratios.
#include <CLI/CLI.hpp>

#include "cli/command.h"
#include "cli/help_texts.h"
#include "cli/option_kinds.h"
#include "cli/program.h"
#include "cli/progress_line.h"
#include "cli/timed_run.h"
#include "harness/ranking/rank_views.h"

namespace {

const TCommandHelp RankHelp{"rank",
                            "rank routines by interleaved short trials, as ratios to a baseline",
                            "Rank candidates by many short trials, interleaved in a random order every round.\n"
                            "Default LABELs: the seven candidates and the reference of each width.",
                            std::string(RankOutputHelp),
                            std::string(RankExamplesHelp),
                            true,
                            true};

class TRankCommand : public TCommand {
 public:
  explicit TRankCommand(CLI::App& parent) : TCommand(parent, RankHelp) {
    AddControlOptions(command_, options_.control);
    auto* seconds = AddNumberOption(command_, "--seconds", plan_.seconds, "S", 0.0, 3600.0,
                                    "Rank for S seconds (default 3; at least 6 rounds)");
    AddNumberOption(command_, "--rounds", plan_.rounds, "N", int(MinimumMedianIntervalSample), 1000000,
                    "Rank for N counted rounds of each width instead")
        ->excludes(seconds);
    AddCpuOption(command_, options_, "Pin the process to CPU N before the trials");
    AddNumberOption(command_, "--processes", plan_.processes, "N", 1, 64,
                    "Run the trials in N fresh worker processes one after the\n"
                    "other (default 6), each on another CPU with its share of the time\n"
                    "or rounds");
    command_
        .add_option("--baseline", baselines_,
                    "Divide the costs of LABEL's width by LABEL's, round by round, instead\n"
                    "of by the width's reference (which runs in every rank); LABEL runs\n"
                    "whether listed or not; one per width")
        ->type_name("LABEL")
        ->allow_extra_args(false);
    command_.add_flag("--no-validate", noValidate_,
                      "Rank loaded routines (--load) that disagree with the reference on\n"
                      "the edge cases too (by default such a routine is refused, exit status 1)");
    AddTimedViewOptions(command_, options_);
  }

  int Run(const TRoutineSet& candidates) override {
    const std::vector<TBenchTarget> available = TargetsOf(candidates.All());
    plan_.targets = ResolveLabels(options_.labels, available, RankDefaultTargets(candidates.defaults));
    plan_.baselines = NamingOption(
        "--baseline", [&] { return AddBaselines(plan_.targets, ResolveLabels(baselines_, available, {}), available); });
    plan_.validate = !noValidate_;
    const TTimedStart start = StartTimedRun(options_);
    TProgressLine progress(true);
    // The worker processes draw the line: taken as shown from here, what they left of it is cleared
    // however the ranking ends, before its results or its error.
    progress.Show("");
    const TRankRecord record = RankTargets(plan_, options_.control, start.machine, options_.cpu, progress.Report());
    progress.Clear();
    PrintTimedRun(options_, start, record.warnings, RankJson(record), RankLines(record), RankPage(record));
    return ExitPassed;
  }

 private:
  TTimedOptions options_;
  TRankPlan plan_;
  bool noValidate_ = false;
  std::vector<std::string> baselines_;
};

}  // namespace

std::unique_ptr<TCommand> MakeRankCommand(CLI::App& parent) { return std::make_unique<TRankCommand>(parent); }
