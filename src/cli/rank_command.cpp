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
#include "harness/timing/rank_record.h"

int RunRank(const TRankRequest& request) {
  if (!PinForTiming(request.cpu)) return ExitUnusable;
  nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
  for (const std::string& warning : MachineWarnings(request.cpu)) {
    ReportWarning(warning);
    warnings.push_back(warning);
  }
  ApplyControlChoice(request.control);

  TProgress progress(true);
  auto outcome = RankTargets({request.targets, request.seconds, request.rounds}, request.control, progress.Report());
  if (const auto* error = std::get_if<std::string>(&outcome)) {
    // Whatever a child process left of the progress line goes first.
    progress.Show("");
    progress.Clear();
    ReportError(*error);
    return ExitUnusable;
  }
  const TRankRecord& record = std::get<TRankRecord>(outcome);
  const std::vector<TRankedRun>& runs = record.trials.runs;
  const TRunContext context = ReadRunContext(request.cpu);
  if (request.json) {
    nlohmann::ordered_json results = nlohmann::ordered_json::array(), rankingJson = nlohmann::ordered_json::array();
    for (const TRankedRun& run : runs)
      results.push_back({{"label", run.label},
                         {"width", RoundWidthName(run.width)},
                         {"reference", run.reference},
                         {"trials", run.timings.Count()},
                         {"trialSteps", record.trials.steps.at(run.width)},
                         {"conversionTiming", run.timings.Json()}});
    for (const TRanking& ranking : record.rankings) rankingJson.push_back(RankingJson(ranking, runs));
    PrintJson({{"command", "rank"},
               {"machine", RunContextJson(context)},
               {"precision", request.control.precision},
               {"rounding", request.control.rounding},
               {"cpu", request.cpu ? nlohmann::ordered_json(*request.cpu) : nullptr},
               {"seconds", record.trials.elapsed},
               {"rounds", record.trials.rounds},
               {"results", results},
               {"rankings", rankingJson},
               {"warnings", warnings}});
  } else {
    for (const std::string& line : RankLines(record)) std::cout << line << '\n';
    std::cout << std::flush;
  }
  if (auto failed = WriteReportFiles(request.report, RankPage(record, context))) {
    ReportError(*failed);
    return ExitUnusable;
  }
  return ExitPassed;
}

namespace {

// Without LABELs: the default candidates grouped by width, each width's reference first.
std::vector<TBenchTarget> DefaultRankTargets(const std::vector<TRoutine>& defaults) {
  const std::vector<TBenchTarget> all = TargetsOf(defaults);
  std::vector<TBenchTarget> targets;
  for (TSweepWidth width : {TSweepWidth::Extended, TSweepWidth::Double, TSweepWidth::Single}) {
    const bool used = std::ranges::any_of(defaults, [&](const TRoutine& c) { return c.Width() == width; });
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
