// rank: many short trials of each candidate and reference, interleaved in a fresh random order
// every round, then per width each one's cost relative to the width's baseline in the same
// round, with its interval, and the ranking on those paired ratios.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <map>
#include <variant>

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
  auto outcome = RankTargets({request.targets, request.seconds, request.rounds, request.baselines, request.validate},
                             request.control, machine, request.cpu, progress.Report());
  if (!std::holds_alternative<TRankRecord>(outcome)) {
    // Whatever a child process left of the progress line goes first.
    progress.Show("");
    progress.Clear();
    if (const auto* refusal = std::get_if<TRankRefusal>(&outcome)) {
      ReportError(refusal->message);
      return ExitValidationFailed;
    }
    ReportError(std::get<std::string>(outcome));
    return ExitUnusable;
  }
  const TRankRecord& record = std::get<TRankRecord>(outcome);
  for (const std::string& warning : record.warnings)
    if (std::ranges::find(early, warning) == early.end()) ReportWarning(warning);
  if (request.json)
    PrintJson(RankJson(record));
  else
    PrintLines(RankLines(record));
  if (auto failed = WriteReportFiles(request.report, RankPage(record))) {
    ReportError(*failed);
    return ExitUnusable;
  }
  return ExitPassed;
}

namespace {

// Adds to `targets` what a paired ranking needs: the reference of every width present, and each
// of `baselineLabels` (from `available`) not among them; returns the baseline of each width.
std::map<TSweepWidth, std::size_t> AddBaselines(std::vector<TBenchTarget>& targets,
                                                const std::vector<std::string>& baselineLabels,
                                                const std::vector<TBenchTarget>& available) {
  const auto indexOf = [&](const std::string& label) -> std::size_t {
    const auto found = std::ranges::find(targets, label, &TBenchTarget::label);
    if (found != targets.end()) return static_cast<std::size_t>(found - targets.begin());
    targets.push_back(ResolveLabels({label}, available, {}).front());
    return targets.size() - 1;
  };
  std::map<TSweepWidth, std::size_t> baselines;
  for (const std::string& label : baselineLabels) {
    const std::size_t index = indexOf(label);
    const auto [place, added] = baselines.emplace(targets[index].width, index);
    if (!added && place->second != index)
      throw TUsageError("--baseline: " + targets[place->second].label + " and " + label + " are both " +
                        std::string(RoundWidthName(targets[index].width)) + " routines; one baseline per width");
  }
  std::vector<TSweepWidth> widths;
  for (const TBenchTarget& target : targets)
    if (std::ranges::find(widths, target.width) == widths.end()) widths.push_back(target.width);
  for (TSweepWidth width : widths) {
    const auto reference =
        std::ranges::find_if(available, [&](const TBenchTarget& t) { return t.width == width && !t.candidate; });
    baselines.emplace(width, indexOf(reference->label));
  }
  return baselines;
}

class TRankCommand : public TCommand {
 public:
  explicit TRankCommand(CLI::App& parent)
      : command_(*parent.add_subcommand(
            "rank",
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
  drift of the machine hits all alike; a trial is a stretch of the window's sweep (every
  LABEL of a width on the same stretch, the next round continuing the sweep), its baseline
  loop with no conversion right after it, and the fixed-argument loop with as many steps; the
  trials of a width whose stretch reaches the end of the sweep are shorter and not counted,
  nor a width's round in which a trial was preempted (another process took the CPU), unless
  too few ran unpreempted after three times the rounds asked for (a warning says so). Every
  ranking runs the reference of each width of its LABELs, named or not. A routine loaded
  with --load first runs the edge cases of its width once, checked after every call, and
  its results and invalid flags are compared with the reference's: one that disagrees is not
  ranked, its first disagreement on stderr, exit status 1 (--no-validate ranks it anyway).
  After --seconds (or --rounds), per width and for each of two costs (a whole step of the
  sweep; a step on the fixed argument 1234.5677):
    one line per LABEL, cheapest first: its cost relative to the width's baseline (the
      reference, or --baseline) measured in the same round, the median of the per-round
      ratios with its 95% interval (exact order statistics), "1.012x the reference (1.008 to
      1.016)"; then the absolute costs: the sweep step in ns and TSC ticks and the cost per
      conversion less the loop (or "below resolution (... up to X)": no cost is shown below
      zero), or the cost per conversion on the fixed argument
    ranking: A < B ~ C
      '<' the neighbours differ significantly (two-sided Wilcoxon signed-rank test on the
      per-round log ratios of the two, p below 0.05 after Holm's correction over the pairs of
      the ranking), '~' they are indistinguishable; a line per pair gives their ratio per
      round and the p-values
  A ratio measured in the same round is free of the machine's speed; to judge a change, rank
  the two builds together: --load old.so:f:double:old --load new.so:f:double:new
  --baseline old. --json prints one JSON document instead, with every trial's loops, the
  per-round ratios and the machine record; `compare` reads it. --html writes a page with the
  plots (the ratios first) and the machine record; --svg the plot alone.)help";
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
    request.targets = ResolveLabels(labels_, available, RankDefaultTargets(candidates.defaults));
    request.baselines = AddBaselines(request.targets, baselines_, available);
    request.control = control_;
    request.seconds = seconds_;
    request.rounds = rounds_;
    request.cpu = cpu_;
    request.json = json_;
    request.report = report_;
    request.validate = !noValidate_;
    return RunRank(request);
  }

 private:
  CLI::App& command_;
  TControlChoice control_ = StartupControlChoice();
  double seconds_ = 3;
  std::optional<int> rounds_;
  std::optional<int> cpu_;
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
