// rank: many short trials of each candidate and reference, interleaved in a fresh random order
// every round, then the median cost of each with its interval and the ranking within each width.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <map>
#include <variant>

#include "cli/command.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/progress.h"
#include "core/text_format.h"
#include "harness/machine/machine_warnings.h"
#include "harness/machine/run_context.h"
#include "harness/report/report_page.h"
#include "harness/timing/rank_trials.h"

int RunRank(const TRankRequest& request) {
  if (!PinForTiming(request.cpu)) return ExitUnusable;
  nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
  for (const std::string& warning : MachineWarnings(request.cpu)) {
    ReportWarning(warning);
    warnings.push_back(warning);
  }
  ApplyControlChoice(request.control);

  TProgress progress(true);
  auto outcome = RunRankTrials({request.targets, request.seconds, request.rounds}, progress.Report());
  if (const auto* failure = std::get_if<std::string>(&outcome)) {
    // Whatever the child process left of the progress line goes first.
    progress.Show("");
    progress.Clear();
    ReportError(*failure);
    return ExitUnusable;
  }
  TRankTrials trials = std::move(std::get<TRankTrials>(outcome));
  const std::vector<TRankedRun>& runs = trials.runs;
  std::map<TSweepWidth, std::int64_t>& steps = trials.steps;
  const int rounds = trials.rounds;
  const double elapsed = trials.elapsed;
  if (trials.fault) {
    // The trials stop at the first fault: a routine that faults has no cost to rank.
    ReportError(*trials.fault);
    return ExitUnusable;
  }
  for (const TRankedRun& run : runs)
    if (run.timings.Count() < MinimumMedianIntervalSample) {
      ReportError("rank: " + run.label + " has " + std::to_string(run.timings.Count()) +
                  " counted trials; at least " + std::to_string(MinimumMedianIntervalSample) + " are needed");
      return ExitUnusable;
    }

  std::vector<TRanking> rankings;
  for (TCostMeasure measure : {TCostMeasure::LessLoopNanoseconds, TCostMeasure::FixedNanoseconds})
    for (TRanking& ranking : RankWithinWidths(runs, measure)) rankings.push_back(std::move(ranking));
  // Within a width: the cost in the sweep, then on the fixed argument.
  std::ranges::stable_sort(rankings, {}, &TRanking::width);

  std::vector<std::string> lines;
  std::string stepsText;
  for (const auto& [width, count] : steps)
    stepsText += (stepsText.empty() ? "" : ", ") + std::string(RoundWidthName(width)) + " " + std::to_string(count);
  lines.push_back(Format("rank: %d rounds in %.1f s under %s/%s, trials of about 1 ms (steps: %s)", rounds, elapsed,
                         request.control.precision.c_str(), request.control.rounding.c_str(), stepsText.c_str()));
  for (const TRanking& ranking : rankings) {
    lines.push_back(WidthTitle(ranking.width) + ", cost per conversion " + MeasureName(ranking.measure) + ":");
    for (std::size_t index : ranking.order)
      lines.push_back("  " + runs[index].label + "\t" +
                      CostText(runs[index].timings.Estimate(ranking.measure),
                               runs[index].timings.Estimate(TicksOf(ranking.measure))));
    if (ranking.order.size() > 1) {
      lines.push_back("  ranking: " + RankingText(ranking, runs));
      for (const std::string& line : StepLines(ranking, runs)) lines.push_back(line);
    }
  }

  const nlohmann::ordered_json context = RunContextJson(request.cpu);
  if (request.json) {
    nlohmann::ordered_json results = nlohmann::ordered_json::array(), rankingJson = nlohmann::ordered_json::array();
    for (const TRankedRun& run : runs)
      results.push_back({{"label", run.label},
                         {"width", RoundWidthName(run.width)},
                         {"reference", run.reference},
                         {"trials", run.timings.Count()},
                         {"trialSteps", steps[run.width]},
                         {"conversionTiming", run.timings.Json()}});
    for (const TRanking& ranking : rankings) rankingJson.push_back(RankingJson(ranking, runs));
    PrintJson({{"command", "rank"},
               {"machine", context},
               {"precision", request.control.precision},
               {"rounding", request.control.rounding},
               {"cpu", request.cpu ? nlohmann::ordered_json(*request.cpu) : nullptr},
               {"seconds", elapsed},
               {"rounds", rounds},
               {"results", results},
               {"rankings", rankingJson},
               {"warnings", warnings}});
  } else {
    for (const std::string& line : lines) std::cout << line << '\n';
    std::cout << std::flush;
  }
  if (auto failed = WriteReportFiles(request.report, "roundbench-cli rank", PlotGroups(runs, rankings), context, lines)) {
    ReportError(*failed);
    return ExitUnusable;
  }
  return ExitPassed;
}

namespace {

// Without LABELs: the default candidates grouped by width, each width's reference first.
std::vector<TBenchTarget> DefaultRankTargets(const std::vector<TCliCandidate>& defaults) {
  const std::vector<TBenchTarget> all = TargetsOf(defaults);
  std::vector<TBenchTarget> targets;
  for (TSweepWidth width : {TSweepWidth::Extended, TSweepWidth::Double, TSweepWidth::Single}) {
    const bool used = std::ranges::any_of(defaults, [&](const TCliCandidate& c) { return c.Width() == width; });
    if (!used) continue;
    for (const TBenchTarget& target : all)
      if (target.width == width) targets.push_back(target);
  }
  return targets;
}

class TRankCommand : public TCommand {
 public:
  explicit TRankCommand(CLI::App& parent)
      : command_(*parent.add_subcommand(
            "rank",
            "Rank candidates by many short trials, interleaved in a random order every round.\n"
            "Default LABELs: the seven candidates and the reference of each width.")) {
    AddControlOptions(command_, control_);
    auto* seconds = command_.add_option("--seconds", seconds_, "Rank for S seconds (default 3; at least 6 rounds)")
                        ->check(CLI::Range(0.0, 3600.0))
                        ->type_name("S");
    command_.add_option("--rounds", rounds_, "Rank for N rounds instead")
        ->check(CLI::Range(int(MinimumMedianIntervalSample), 1000000))
        ->type_name("N")
        ->excludes(seconds);
    command_.add_option("--cpu", cpu_, "Pin the process to CPU N before the trials")->type_name("N");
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
  trials of a width whose stretch reaches the end of the sweep are shorter and not counted.
  After --seconds (or --rounds), per width and for each of the two costs (in the sweep less
  the loop; on the fixed argument 1234.5677):
    one line per LABEL, cheapest first: the median cost per conversion in ns and TSC ticks
      with its 95% interval (exact order statistics), or "below resolution (... up to X)"
      when the interval reaches down to zero: no cost is shown below zero
    ranking: A < B ~ C
      '<' the neighbours differ significantly (two-sided Mann-Whitney U test, p below 0.05
      after Holm's correction over the pairs of the ranking), '~' they are indistinguishable;
      two costs below resolution are never told apart
  --json prints one JSON document instead, with every trial's loops and the machine record;
  `compare` reads it. --html writes a page with box plots and the machine record; --svg the
  plot alone.)help";
  }
  std::string ExamplesHelp() const override {
    return R"(Examples of rank:
  roundbench-cli rank
  roundbench-cli rank --seconds 10 --cpu 3 RoundDoubleTern2 RoundDoubleIbis
  roundbench-cli rank --json --html rank.html > rank.json)";
  }

  int Run(const TCandidateSet& candidates) override {
    TRankRequest request;
    request.targets = ResolveLabels(labels_, TargetsOf(candidates.All()), DefaultRankTargets(candidates.defaults));
    request.control = control_;
    request.seconds = seconds_;
    request.rounds = rounds_;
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
  bool json_ = false;
  TReportFiles report_;
  std::vector<std::string> labels_;
};

}  // namespace

std::unique_ptr<TCommand> MakeRankCommand(CLI::App& parent) {
  auto command = std::make_unique<TRankCommand>(parent);
  SetCommandFooter(command->Options(), command->OutputHelp(), command->ExamplesHelp(), true);
  return command;
}
