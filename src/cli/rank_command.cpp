// rank: many short trials of each candidate and reference, interleaved in a fresh random order
// every round, then per width each one's cost relative to the width's baseline in the same
// round, with its interval, and the ranking on those paired ratios.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <map>

#include "cli/command.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/progress_line.h"
#include "harness/machine/machine_warnings.h"
#include "harness/machine/run_context.h"
#include "harness/ranking/rank_views.h"
#include "harness/report/report_page.h"

int RunRank(const TRankRequest& request) {
  // Before any work: a run of minutes must not end in an output that cannot be written.
  CheckReportFiles(request.report);
  PinForTiming(request.cpu);
  const TMachineContext machine = ReadMachineContext(request.cpu);
  // What the machine warns of is known before the run; the rest after it.
  const std::vector<std::string> early = MachineWarnings(machine);
  for (const std::string& warning : early) ReportWarning(warning);
  ApplyControlChoice(request.control);

  TProgressLine progress(true);
  // The worker processes draw the line: taken as shown from here, what they left of it is cleared
  // however the ranking ends, before its results or its error.
  progress.Show("");
  const TRankRecord record = RankTargets(request.plan, request.control, machine, request.cpu, progress.Report());
  progress.Clear();
  for (const std::string& warning : record.warnings)
    if (std::ranges::find(early, warning) == early.end()) ReportWarning(warning);
  if (request.json)
    PrintJson(RankJson(record));
  else
    PrintLines(RankLines(record));
  WriteReportFiles(request.report, RankPage(record));
  return ExitPassed;
}

namespace {

class TRankCommand : public TCommand {
 public:
  explicit TRankCommand(CLI::App& parent)
      : command_(
            *parent.add_subcommand("rank",
                                   "Rank candidates by many short trials, interleaved in a random order every round.\n"
                                   "Default LABELs: the seven candidates and the reference of each width.")) {
    AddControlOptions(command_, control_);
    auto* seconds =
        RequireNumberIn(command_.add_option("--seconds", seconds_, "Rank for S seconds (default 3; at least 6 rounds)"),
                        0.0, 3600.0)
            ->type_name("S");
    RequireNumberIn(command_.add_option("--rounds", rounds_, "Rank for N counted rounds of each width instead"),
                    int(MinimumMedianIntervalSample), 1000000)
        ->type_name("N")
        ->excludes(seconds);
    AddCpuOption(command_, cpu_, "Pin the process to CPU N before the trials");
    RequireNumberIn(command_.add_option("--processes", processes_,
                                        "Run the trials in N fresh worker processes one after the\n"
                                        "other (default 4), each with its share of the time or rounds"),
                    1, 64)
        ->type_name("N");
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
    AddJsonFlag(command_, json_);
    AddReportOptions(command_, report_);
    command_.add_option("LABEL", labels_, "Candidate labels or RoundExtendedRTL, RoundDoubleRTL, RoundSingleRTL");
  }

  CLI::App& Options() override { return command_; }
  bool RunsCandidates() const override { return true; }

  std::string OutputHelp() const override {
    return R"help(Output of rank:
  A round runs one short trial (about 1 ms) of every LABEL in a fresh random order, so that
  drift of the machine hits all alike: a stretch of the window's sweep (every LABEL of a width
  on the same stretch, the next round continuing the sweep), its baseline loop with no
  conversion, and the fixed-argument loop with as many steps, each LABEL on copies of the loops
  of its own. The rounds run in --processes fresh worker processes one after the other. A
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
  plot alone.)help";
  }
  std::string ExamplesHelp() const override {
    return R"(Examples of rank:
  roundbench-cli rank
  roundbench-cli rank --seconds 10 --cpu 3 RoundDoubleTern2 RoundDoubleIbis
  roundbench-cli rank --json --html rank.html > rank.json
  roundbench-cli rank --load old.so:f:double:old --load new.so:f:double:new --baseline old)";
  }

  int Run(const TCandidateSet& candidates) override {
    TRankRequest request;
    const std::vector<TBenchTarget> available = TargetsOf(candidates.All());
    TRankPlan& plan = request.plan;
    plan.targets = ResolveLabels(labels_, available, RankDefaultTargets(candidates.defaults));
    try {
      plan.baselines = AddBaselines(plan.targets, ResolveLabels(baselines_, available, {}), available);
    } catch (const TWorkbenchError& error) {
      throw TUsageError(std::string("--baseline: ") + error.what());
    }
    plan.seconds = seconds_;
    plan.rounds = rounds_;
    plan.validate = !noValidate_;
    plan.processes = processes_;
    request.control = control_;
    request.cpu = cpu_;
    request.json = json_;
    request.report = report_;
    return RunRank(request);
  }

 private:
  CLI::App& command_;
  TControlChoice control_ = StartupControlChoice();
  double seconds_ = 3;
  std::optional<int> rounds_;
  std::optional<int> cpu_;
  int processes_ = DefaultRankProcesses;
  bool json_ = false, noValidate_ = false;
  TReportFiles report_;
  std::vector<std::string> labels_;
  std::vector<std::string> baselines_;
};

}  // namespace

std::unique_ptr<TCommand> MakeRankCommand(CLI::App& parent) {
  auto command = std::make_unique<TRankCommand>(parent);
  SetCommandFooter(command->Options(), command->OutputHelp(), command->ExamplesHelp(), true);
  return command;
}
