// benchmark: the window's timed runs with the same report lines and figure text, optionally
// repeated and timed per conversion with a steady clock.
#include <CLI/CLI.hpp>

#include "cli/command.h"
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
    R"help(Output of benchmark:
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
  plot alone.)help",
    R"(Examples of benchmark:
  roundbench-cli benchmark
  roundbench-cli benchmark --repeat 10 RoundExtendedRTL RoundExtendedTern2
  roundbench-cli benchmark --repeat 10 --cpu 2)",
    true,
    true};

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
    html->needs(repeat);
    svg->needs(repeat);
  }

  int Run(const TRoutineSet& candidates) override {
    plan_.targets = ResolveLabels(options_.labels, TargetsOf(candidates.All()), TargetsOf(candidates.defaults));
    const TTimedStart start = StartTimedRun(options_);
    plan_.control = options_.control;
    plan_.machine = start.machine;
    plan_.cpu = options_.cpu;
    TProgressLine progress(true);
    const TBenchmarkRecord record = RunBenchmarkPlan(plan_, progress.Report());
    for (std::size_t index = 0; index < record.targets.size(); ++index) {
      const TBenchmarkRuns& runs = record.targets[index];
      if (!runs.error && !options_.json) PrintLines(BenchmarkTargetLines(record, index));
      // After the line, as the window shows the error after the command has appended it.
      if (runs.Failed()) ReportError(BenchmarkTargetErrorText(record, index));
      for (const std::string& warning : runs.warnings) ReportWarning(warning);
    }
    PrintTimedRun(options_, start, {}, BenchmarkJson(record), BenchmarkRankingLines(record), BenchmarkPage(record));
    return record.Failed() ? ExitUnusable : ExitPassed;
  }

 private:
  TTimedOptions options_;
  TBenchmarkPlan plan_;
};

}  // namespace

std::unique_ptr<TCommand> MakeBenchmarkCommand(CLI::App& parent) { return std::make_unique<TBenchmarkCommand>(parent); }
