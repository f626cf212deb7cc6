// benchmark: the window's timed runs with the same report lines and figure text, optionally
// repeated and timed per conversion with a steady clock.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <iostream>

#include "cli/command.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/progress_line.h"
#include "harness/machine/machine_warnings.h"
#include "harness/machine/run_context.h"
#include "harness/ranking/benchmark_views.h"
#include "harness/report/report_page.h"

int RunBenchmark(const TBenchmarkRequest& request) {
  // Before any work: a run of minutes must not end in an output that cannot be written.
  CheckReportFiles(request.report);
  PinForTiming(request.cpu);
  const TMachineContext machine = ReadMachineContext(request.cpu);
  // What the machine warns of is known before the run; the rest after it.
  const std::vector<std::string> early = MachineWarnings(machine);
  for (const std::string& warning : early) ReportWarning(warning);
  ApplyControlChoice(request.control);
  TProgressLine progress(true);
  const TBenchmarkRecord record = RunBenchmarkPlan(
      {request.targets, request.repeat, request.timed, request.control, machine, request.cpu}, progress.Report());

  bool failed = false;
  for (std::size_t index = 0; index < record.targets.size(); ++index) {
    const TBenchmarkRuns& runs = record.targets[index];
    if (!runs.error && !request.json) PrintLines(BenchmarkTargetLines(record, index));
    // After the line, as the window shows the error after the command has appended it.
    if (runs.Failed()) ReportError(BenchmarkTargetErrorText(record, index));
    failed |= runs.Failed();
    if (!runs.error)
      for (const std::string& warning : BenchmarkTargetWarnings(record, index)) ReportWarning(warning);
  }
  if (request.json)
    PrintJson(BenchmarkJson(record));
  else
    PrintLines(BenchmarkRankingLines(record));
  WriteReportFiles(request.report, BenchmarkPage(record));
  return failed ? ExitUnusable : ExitPassed;
}

namespace {

class TBenchmarkCommand : public TCommand {
 public:
  explicit TBenchmarkCommand(CLI::App& parent)
      : command_(*parent.add_subcommand(
            "benchmark",
            "Time the runs of the window's benchmark commands and print the same figures. Default\n"
            "LABELs: what \"Benchmark All\" runs, RoundExtendedRTL, RoundDoubleRTL, RoundSingleRTL,\n"
            "then the seven candidates in list order.")) {
    AddControlOptions(command_, control_);
    repeatOption_ =
        RequireNumberIn(command_.add_option("--repeat", repeat_,
                                            "Run each N times; the line then also gives the minimum, median\n"
                                            "and maximum nanoseconds per conversion (steady clock), followed by\n"
                                            "the cost per conversion less the loop and the fixed-argument\n"
                                            "throughput in ns and TSC ticks; the figure is the last run's"),
                        1, 1000000)
            ->type_name("N");
    AddCpuOption(command_, cpu_, "Pin the process to CPU N before the runs (refused when it may\nnot run there)");
    AddJsonFlag(command_, json_);
    const auto [html, svg] = AddReportOptions(command_, report_);
    html->needs(repeatOption_);
    svg->needs(repeatOption_);
    command_.add_option("LABEL", labels_, "Candidate labels or RoundExtendedRTL, RoundDoubleRTL, RoundSingleRTL");
  }

  CLI::App& Options() override { return command_; }
  bool RunsCandidates() const override { return true; }

  std::string OutputHelp() const override {
    return R"help(Output of benchmark:
  One report line per run, as the workbench window appends it: the label, a tab, then the
  figure (elapsed hundredths of a second, from the local time of day). With --repeat, a tab
  and "ns per conversion: min A median B max C" follow, and two indented lines:
    per conversion less the loop: ... ns, ... TSC ticks (the loop alone: ...)
      every repetition also times the same sweep with fenced TSC readings and a baseline
      loop with the same chain of X values and no conversion, right after it; the
      difference per conversion is what the conversions cost inside the sweep. From 6
      repetitions on, the median comes with its 95% interval. A cost that is not clearly
      above zero (a repetition at or below zero, or an interval reaching down to zero) is
      within the loop's own noise and shown as "below resolution" with what it is at most
      in parentheses: no cost is shown below zero
    fixed argument 1234.5677: ... ns, ... TSC ticks per conversion
      the same two conversions per step on one fixed value with no chain through X: the
      throughput of the converter
  The repetitions run round by round (round r runs every LABEL's r-th); where the reference
  of a width runs beside a candidate, a further line gives the candidate's cost per step of
  the window's whole sweep relative to the reference repetition by repetition ("1.012x the
  reference (1.008 to 1.016 within one process), +1.2% of its step (...)": one process's
  repetitions, an interval a rerun need not fall in), and the ranking of the width follows, as
  rank prints it ('?' and "too few repetitions to test (N needed)" below the repetitions the
  signed-rank test needs: 6 for one pair, more for more). Its ratios are of the whole sweep,
  rank's of stretches of it: the two weigh the sweep's values differently, and differ.
  A warning goes to stderr when the frequency governor of the CPUs used is not
  "performance" (or cannot be read), and when the repetitions of a loop differ by more than
  5% (max/min); none with --quiet. --json prints one JSON document with the same content (and
  the steps, conversions and I1 div I2 of each run, the warnings and the machine record)
  instead; `compare` reads it. With --repeat, --html FILE writes a page with the plots (the ratios to
  the reference first, then the costs less the loop) and the machine record; --svg FILE the
  plot alone.)help";
  }
  std::string ExamplesHelp() const override {
    return R"(Examples of benchmark:
  roundbench-cli benchmark
  roundbench-cli benchmark --repeat 10 RoundExtendedRTL RoundExtendedTern2
  roundbench-cli benchmark --repeat 10 --cpu 2)";
  }

  int Run(const TCandidateSet& candidates) override {
    TBenchmarkRequest request;
    request.targets = ResolveLabels(labels_, TargetsOf(candidates.All()), TargetsOf(candidates.defaults));
    request.control = control_;
    request.repeat = repeat_;
    request.timed = repeatOption_->count() > 0;
    request.json = json_;
    request.cpu = cpu_;
    request.report = report_;
    return RunBenchmark(request);
  }

 private:
  CLI::App& command_;
  TControlChoice control_ = StartupControlChoice();
  int repeat_ = 1;
  CLI::Option* repeatOption_ = nullptr;
  bool json_ = false;
  std::optional<int> cpu_;
  TReportFiles report_;
  std::vector<std::string> labels_;
};

}  // namespace

std::unique_ptr<TCommand> MakeBenchmarkCommand(CLI::App& parent) {
  auto command = std::make_unique<TBenchmarkCommand>(parent);
  SetCommandFooter(command->Options(), command->OutputHelp(), command->ExamplesHelp(), true);
  return command;
}
