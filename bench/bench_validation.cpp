// Times one validation sweep per width (the geometric one, with the first candidate of the
// width's list, under the start-up control word) against the minimal loop doing the same
// conversions and step (sweep_baseline.S), in the same run, and prints the ratio of the
// fastest runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/control_word.h"
#include "harness/sweeps/validation.h"

extern "C" {
void SweepBaselineExtendedGeometric(void* x);
void SweepBaselineDoubleGeometric(void* x);
void SweepBaselineSingleGeometric(void* x);
}

namespace {

struct TTimedWidth {
  const char* name;
  TSweepWidth width;
  void (*baseline)(void*);
};

constexpr TTimedWidth TimedWidths[] = {
    {"Extended", TSweepWidth::Extended, SweepBaselineExtendedGeometric},
    {"Double", TSweepWidth::Double, SweepBaselineDoubleGeometric},
    {"Single", TSweepWidth::Single, SweepBaselineSingleGeometric},
};

// The fastest repetition: on a busy machine other work only ever adds time, so the minimum is the
// steadiest estimate of a loop's own cost.
double Minimum(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

// Prints as the console reporter does and keeps the minimum real time of every benchmark.
class TMinimumReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> minimums;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
        minimums[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }
};

constexpr int Repetitions = 15;

}  // namespace

int main(int argc, char** argv) {
  StartupInitialise();
  for (const TTimedWidth& timed : TimedWidths) {
    const std::string name = timed.name;
    benchmark::RegisterBenchmark((name + "/sweep").c_str(),
                                 [width = timed.width](benchmark::State& state) {
                                   for (auto _ : state) {
                                     if (!Sweep(width, TSweepKind::Geometric).Passed())
                                       state.SkipWithError("the sweep failed");
                                   }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(Repetitions)
        ->ComputeStatistics("min", Minimum)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark((name + "/baseline").c_str(),
                                 [baseline = timed.baseline](benchmark::State& state) {
                                   alignas(16) unsigned char x[16];
                                   for (auto _ : state) {
                                     baseline(x);
                                     benchmark::DoNotOptimize(x);
                                   }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(Repetitions)
        ->ComputeStatistics("min", Minimum)
        ->ReportAggregatesOnly(true);
  }

  // Interleave the repetitions of sweep and baseline so that both see the same machine; flags
  // given on the command line come later and win.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

  TMinimumReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\nsweep / baseline, fastest real time per run:\n");
  for (const TTimedWidth& timed : TimedWidths) {
    const std::string name = timed.name;
    const auto sweep = reporter.minimums.find(name + "/sweep");
    const auto baseline = reporter.minimums.find(name + "/baseline");
    if (sweep == reporter.minimums.end() || baseline == reporter.minimums.end()) continue;
    std::printf("  %-8s geometric  %8.3f ms / %8.3f ms = %.3f\n", timed.name, sweep->second, baseline->second,
                sweep->second / baseline->second);
  }
  return 0;
}
