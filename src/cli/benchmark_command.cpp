// benchmark: the window's timed runs with the same report lines and figure text, optionally
// repeated and timed per conversion with a steady clock.
#include <CLI/CLI.hpp>

#include "cli/command.h"
#include "cli/help_texts.h"
#include "cli/option_kinds.h"
#include "cli/program.h"
#include "cli/progress_line.h"
#include "cli/timed_run.h"
#include "harness/ranking/benchmark_views.h"

namespace {

const TCommandHelp BenchmarkHelp{
    "benchmark",
    "time routines as the window's buttons do; --repeat N for intervals",
    "Time the runs of the window's benchmark commands and print the same figures. Default\n"
    "LABELs: what \"Benchmark All\" runs, RoundExtendedRTL, RoundDoubleRTL, RoundSingleRTL,\n"
    "then the seven candidates in list order.",
    std::string(BenchmarkOutputHelp),
    std::string(BenchmarkExamplesHelp),
    true,
    true};

// Parsing writes straight into options_ and plan_, which the constructor binds to the options; Run
// completes the plan, runs it and prints the record. The --repeat callback keeps this, so the
// object has to stay at one address until parsing is done.
class TBenchmarkCommand : public TCommand {
 public:
  explicit TBenchmarkCommand(CLI::App& parent) : TCommand(parent, BenchmarkHelp) {
    AddControlOptions(command_, options_.control);
    auto* repeat = AddNumberOption(command_, "--repeat", plan_.repeat, "N", 1, 1000000,
                                   "Run each N times; the line then also gives the minimum, median\n"
                                   "and maximum nanoseconds per conversion (steady clock), followed by\n"
                                   "the cost per conversion less the loop and the fixed-argument\n"
                                   "throughput in ns and TSC ticks; the figure is the last run's");
    // --repeat given: the steady-clock nanoseconds per conversion are added.
    repeat->each([this](const std::string&) { plan_.timed = true; });
    AddCpuOption(command_, options_, "Pin the process to CPU N before the runs (refused when it may\nnot run there)");
    const auto [html, svg] = AddTimedViewOptions(command_, options_);
    // The two views are accepted only together with --repeat, which also switches on the timing
    // per conversion.
    html->needs(repeat);
    svg->needs(repeat);
  }

  int Run(const TRoutineSet& candidates) override {
    // Labels may name any candidate; the second list, built from the defaults, is for a call
    // without labels.
    plan_.targets = ResolveLabels(options_.labels, TargetsOf(candidates.All()), TargetsOf(candidates.defaults));
    // Has to come before the plan is run, since the plan takes its machine from the result.
    const TTimedStart start = StartTimedRun(options_);
    plan_.control = options_.control;
    plan_.machine = start.machine;
    plan_.cpu = options_.cpu;
    TProgressLine progress(true);
    const TBenchmarkRecord record = RunBenchmarkPlan(plan_, progress.Report());
    for (std::size_t index = 0; index < record.targets.size(); ++index) {
      const TBenchmarkRuns& runs = record.targets[index];
      // A target with an error gets no line. Under --json the lines are left out too, but errors
      // and warnings are still reported below.
      if (!runs.error && !options_.json) PrintLines(BenchmarkTargetLines(record, index));
      // After the line, as the window shows the error after the command has appended it.
      if (runs.Failed()) ReportError(BenchmarkTargetErrorText(record, index));
      for (const std::string& warning : runs.warnings) ReportWarning(warning);
    }
    PrintTimedRun(options_, start, {}, BenchmarkJson(record), BenchmarkRankingLines(record), BenchmarkPage(record));
    // Failure is turned into the exit status only after the output, so one failed target does not
    // keep the figures of the others from being printed.
    return record.Failed() ? ExitUnusable : ExitPassed;
  }

 private:
  TTimedOptions options_;
  TBenchmarkPlan plan_;
};

}  // namespace

std::unique_ptr<TCommand> MakeBenchmarkCommand(CLI::App& parent) { return std::make_unique<TBenchmarkCommand>(parent); }
