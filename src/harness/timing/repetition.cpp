/*
 * Runs one benchmark of a target, optionally followed by a separate cost measurement, and throws
 * when the run gave no result or changed the unit. RunRepetition chooses what to run and hands it
 * to RunChecked; Repeat does the timing inside that call. A fault without a unit change does not
 * throw but comes back in the returned repetition.
 */
#include "harness/timing/repetition.h"

#include <chrono>
#include <functional>

#include "core/errors.h"
#include "harness/isolation/checked_run.h"

namespace {

using TRun = TBenchmarkResult (*)(TClockFunction);

TRun RunOf(const TBenchTarget& target) {
  const bool reference = !target.candidate;
  switch (target.width) {
    case TSweepWidth::Extended:
      return reference ? BenchmarkExtendedRTL : BenchmarkExtended;
    case TSweepWidth::Double:
      return reference ? BenchmarkDoubleRTL : BenchmarkDouble;
    case TSweepWidth::Single:
      break;
  }
  return reference ? BenchmarkSingleRTL : BenchmarkSingle;
}

TRepetition Repeat(const TBenchTarget& target, bool timed, int copy, const std::function<TBenchmarkResult()>& run) {
  const auto start = std::chrono::steady_clock::now();
  const TBenchmarkResult result = run();
  const auto end = std::chrono::steady_clock::now();
  // Two conversions per step in every run: X twice (Extended) or X and -X.
  const double conversions = 2.0 * static_cast<double>(result.steps);
  // Wall time of the whole call, spread over its conversions: 1000 steps in 50000 ns are 2000
  // conversions at 25 ns each.
  const double ns = static_cast<double>(std::chrono::nanoseconds(end - start).count());
  TRepetition repetition{{result, ns / conversions}, false, {}, {}};
  // After a unit change the cost is skipped and timed stays false, so cost holds no measurement.
  if (timed && !result.unitChange) {
    repetition.cost = MeasureConversionCost(target.width, !target.candidate, copy);
    repetition.timed = true;
  }
  // Taken last, so that a fault raised during the cost measurement is reported too.
  repetition.fault = TakeCheckedFault();
  return repetition;
}

}  // namespace

TRepetition RunRepetition(const TBenchTarget& target, bool timed, int copy) {
  const std::optional<int> isolated = target.candidate ? target.candidate->isolatedSeconds : std::nullopt;
  const TIsolated<TRepetition> run =
      RunChecked<TRepetition>(isolated, target.label, [&target, timed, copy](TCallCheck check) {
        // Installed inside the callable, so that it takes effect where RunChecked executes the
        // benchmark.
        if (target.candidate) InstallCandidate(*target.candidate);
        return Repeat(target, timed, copy, [&target, check] {
          return check == TCallCheck::Checked ? BenchmarkChecked(target.width) : RunOf(target)(ReadClock);
        });
      });
  if (!run.result) throw TRoutineFailure(*run.failure);
  const TRepetition& repetition = *run.result;
  if (repetition.run.result.unitChange)
    throw TRoutineFailure(*CheckedError(repetition.run.result.unitChange, repetition.fault));
  return repetition;
}
