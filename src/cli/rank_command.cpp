// rank: many short trials of each candidate and reference, interleaved in a fresh random order
// every round, then per width each one's cost relative to the width's baseline in the same
// round, with its interval, and the ranking on those paired ratios.
#include <CLI/CLI.hpp>

#include "cli/command.h"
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
                            R"help(Output of rank:
  A round runs one short trial (about 1 ms) of every LABEL in a fresh random order, so that
  drift of the machine hits all alike: a stretch of the window's sweep (every LABEL of a width
  on the same stretch, the next round continuing the sweep), its baseline loop with no
  conversion, and the fixed-argument loop with as many steps, each LABEL on copies of the loops
  of its own (the stretch on one drawn at random, the fixed argument on each of them, the
  cheapest kept). The rounds run in --processes fresh worker processes one after the other,
  each on another CPU. A
  width's round with a preempted trial (another process took the CPU) is not counted, unless
  too few ran clean after three times the rounds asked for (a warning says so); nor are the
  shorter trials at the end of the sweep. Every ranking runs the reference of each width of
  its LABELs. A routine loaded with --load first runs the edge cases of its width once,
  checked after every call; one whose results or invalid flags disagree with the reference's
  is not ranked, its first disagreement on stderr, exit status 1 (--no-validate ranks it).
  Then per width and for each of two costs (a step of a stretch of the sweep; a step on the
  fixed argument 1234.5677):
    one line per LABEL, cheapest first: the median of its per-round ratios to the width's
      baseline (the reference, or --baseline) in the same round, with the 95% interval a
      rerun's median falls in (the processes the unit of a resampling; "within one process"
      when one ran, an interval for that process only), and what it adds to the baseline's
      step, "1.058x the reference (1.048 to 1.069), +5.8% of its step (+4.8% to +6.9%)"; then
      the absolute costs: the step in ns and TSC ticks and the cost per conversion less the
      loop (or "below resolution (... up to X)"), or the cost per conversion
    ranking: A < B ~ C
      '<' the neighbours differ significantly (two-sided Wilcoxon signed-rank test on the
      per-round log ratios, p below 0.05 after Holm's correction over the pairs), '~'
      indistinguishable, '?' too few rounds to test (N needed); a line per pair gives their
      ratio per round and the p-values
  To judge a change, rank the two builds together: --load old.so:f:double:old --load
  new.so:f:double:new --baseline old. Warnings (a governor other than "performance", a TSC
  that is not invariant, preempted rounds ranked) go to stderr once, none with --quiet; the
  JSON keeps them. --json prints one JSON document instead, with every trial's loops, the
  per-round ratios and their processes and the machine record (and the command line);
  `compare` reads it. --html writes a page with the plots and the machine record; --svg the
  plot alone.)help",
                            R"(Examples of rank:
  roundbench-cli rank
  roundbench-cli rank --seconds 10 --cpu 3 RoundDoubleTern2 RoundDoubleIbis
  roundbench-cli rank --json --html rank.html > rank.json
  roundbench-cli rank --load old.so:f:double:old --load new.so:f:double:new --baseline old)",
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
    try {
      plan_.baselines = AddBaselines(plan_.targets, ResolveLabels(baselines_, available, {}), available);
    } catch (const TWorkbenchError& error) {
      throw TWorkbenchError(std::string("--baseline: ") + error.what());
    }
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
