// Each benchmark run against a baseline loop doing the same step work, interleaved in the same
// process: `ratio` is the run's best time over the baseline's best time, `ns_per_step` and
// `base_ns_per_step` their best times per step. Runs under the start-up control word with the
// first candidate of each width installed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "core/control_word.h"
#include "harness/timing/benchmark.h"

extern "C" {
void BaselineExtendedLoop();
void BaselineExtendedRTLLoop();
void BaselineDoubleLoop();
void BaselineDoubleRTLLoop();
void BaselineSingleLoop();
void BaselineSingleRTLLoop();
}

namespace {

using TRun = TBenchmarkResult (*)(TClockFunction);
using TBaseline = void (*)();

template <typename Body>
double SecondsOf(Body body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void RunAgainstBaseline(benchmark::State& state, TRun run, TBaseline baseline) {
  StartupInitialise();
  double bestRun = std::numeric_limits<double>::infinity();
  double bestBaseline = bestRun;
  std::int64_t steps = 0;
  bool baselineFirst = false;
  for (auto _ : state) {
    // Alternate the order so that neither side always runs on a cache or clock warmed by the other.
    double baselineSeconds = baselineFirst ? SecondsOf(baseline) : 0.0;
    const double runSeconds = SecondsOf([&] { steps = run(ReadClock).steps; });
    if (!baselineFirst) baselineSeconds = SecondsOf(baseline);
    baselineFirst = !baselineFirst;
    bestRun = std::min(bestRun, runSeconds);
    bestBaseline = std::min(bestBaseline, baselineSeconds);
    state.SetIterationTime(runSeconds);
  }
  state.counters["ratio"] = bestRun / bestBaseline;
  state.counters["ns_per_step"] = bestRun * 1e9 / static_cast<double>(steps);
  state.counters["base_ns_per_step"] = bestBaseline * 1e9 / static_cast<double>(steps);
}

}  // namespace

BENCHMARK_CAPTURE(RunAgainstBaseline, Extended, BenchmarkExtended, BaselineExtendedLoop)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunAgainstBaseline, ExtendedRTL, BenchmarkExtendedRTL, BaselineExtendedRTLLoop)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunAgainstBaseline, Double, BenchmarkDouble, BaselineDoubleLoop)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunAgainstBaseline, DoubleRTL, BenchmarkDoubleRTL, BaselineDoubleRTLLoop)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunAgainstBaseline, Single, BenchmarkSingle, BaselineSingleLoop)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunAgainstBaseline, SingleRTL, BenchmarkSingleRTL, BaselineSingleRTLLoop)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
