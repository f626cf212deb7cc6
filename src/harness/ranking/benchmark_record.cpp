/*
 * Runs a benchmark plan in rounds and derives the record that the views draw. RunBenchmarkPlan
 * fills one TBenchmarkRuns per target, in the plan's order, and hands them to BenchmarkRecordOf,
 * which builds the timed runs, then the ratios from those, then the warnings. The ratios refer to
 * runs by their position in timedRuns, which leaves out targets with an error, and TimedIndex
 * turns a target's position into that one.
 */
#include "harness/ranking/benchmark_record.h"

#include <algorithm>
#include <chrono>
#include <map>

#include "core/errors.h"
#include "harness/machine/machine_warnings.h"

// Counts the targets without an error before this one, which matches the order in which
// BenchmarkRecordOf fills timedRuns. With targets 0 to 3 and an error in target 1, target 3 has
// the timed index 2.
std::optional<std::size_t> TimedIndex(const TBenchmarkRecord& record, std::size_t target) {
  if (!record.timed || record.targets[target].error) return std::nullopt;
  return static_cast<std::size_t>(std::count_if(record.targets.begin(),
                                                record.targets.begin() + static_cast<std::ptrdiff_t>(target),
                                                [](const TBenchmarkRuns& runs) { return !runs.error; }));
}

TSpread NanosecondsSpread(const TBenchmarkRuns& runs) {
  std::vector<double> ns;
  for (const TTimedRun& run : runs.runs) ns.push_back(run.nanosecondsPerConversion);
  return SpreadOf(ns);
}

TBenchmarkRecord RunBenchmarkPlan(const TBenchmarkPlan& plan, const TProgressReport& progress) {
  std::vector<TBenchmarkRuns> done;
  for (const TBenchTarget& target : plan.targets) {
    done.emplace_back();
    done.back().label = target.label;
    done.back().width = target.width;
    done.back().reference = !target.candidate;
  }
  // Each target of a width on a copy of the fixed-argument loop of its own (loop_timing.h).
  std::vector<int> copies;
  std::map<TSweepWidth, int> ofWidth;
  // The counter is per width and wraps: after LoopCopies targets of one width the next is back on
  // copy 0. The entries follow the plan's order, so one index serves plan.targets, done and
  // copies.
  for (const TBenchTarget& target : plan.targets) copies.push_back(ofWidth[target.width]++ % LoopCopies);
  const auto start = std::chrono::steady_clock::now();
  const std::size_t runsInAll = plan.targets.size() * static_cast<std::size_t>(plan.repeat);
  std::size_t runsDone = 0;
  for (int repetition = 1; repetition <= plan.repeat; ++repetition)
    for (std::size_t index = 0; index < plan.targets.size(); ++index) {
      TBenchmarkRuns& runs = done[index];
      // Counted before the skip below, so that the rounds of a target that has already failed
      // count as done in the estimate of the time left.
      ++runsDone;
      if (runs.error) continue;
      if (progress)
        progress("benchmark " + std::to_string(index + 1) + "/" + std::to_string(plan.targets.size()) + ": " +
                 runs.label +
                 (plan.repeat > 1 ? " run " + std::to_string(repetition) + "/" + std::to_string(plan.repeat) : "") +
                 TimeLeftText(std::chrono::steady_clock::now() - start, runsDone - 1, runsInAll));
      TRepetition repeated{};
      try {
        // Only a TRoutineFailure is kept as a target's error. Another exception leaves the
        // function, and no record is made.
        repeated = RunRepetition(plan.targets[index], plan.timed, copies[index]);
      } catch (const TRoutineFailure& failure) {
        // The routine's finding, which ends its runs only.
        runs.error = failure.what();
        continue;
      }
      runs.runs.push_back(repeated.run);
      if (repeated.timed) runs.timings.Add(repeated.cost, repeated.run.nanosecondsPerConversion);
      // Both flags accumulate: once set in a repetition they stay set. A caught fault does not
      // stop the target's later repetitions, as an error does.
      runs.fault |= repeated.fault.caught;
      runs.clockSetBack |= repeated.run.result.clockSetBack;
    }
  if (progress) progress("");
  return BenchmarkRecordOf(plan, std::move(done), RunContextOn(plan.machine, plan.cpu));
}

TBenchmarkRecord BenchmarkRecordOf(const TBenchmarkPlan& plan, std::vector<TBenchmarkRuns> targets,
                                   const TRunContext& context) {
  // The values follow the order of the record's fields. The targets are moved in, so the code
  // below must read record.targets and not the parameter. The two empty places are timedRuns and
  // ratios, filled next in that order.
  TBenchmarkRecord record{plan.control, plan.repeat, plan.timed, std::move(targets),
                          {},           {},          context,    MachineWarnings(context.machine)};
  for (const TBenchmarkRuns& runs : record.targets)
    if (record.timed && !runs.error) record.timedRuns.push_back({runs.label, runs.width, runs.reference, runs.timings});
  record.ratios = RankRatios(record.timedRuns, {}, TSweepWorkload::WholeSweep);
  // A reference with no candidate of its width beside it has nothing to be divided by it.
  std::erase_if(record.ratios, [](const TWidthRatios& width) { return width.runs.size() < 2; });
  for (TBenchmarkRuns& runs : record.targets) {
    // The runs passed in may already carry warnings, which would otherwise be listed twice.
    runs.warnings.clear();
    if (runs.error) continue;
    if (runs.clockSetBack)
      runs.warnings.push_back(runs.label +
                              ": the clock was set back during the run; its figure is not the time it took");
    if (auto spread = runs.timings.SpreadWarning(runs.label)) runs.warnings.push_back(*spread);
    record.warnings.insert(record.warnings.end(), runs.warnings.begin(), runs.warnings.end());
  }
  return record;
}

bool TBenchmarkRecord::Failed() const {
  return std::ranges::any_of(targets, [](const TBenchmarkRuns& runs) { return runs.Failed(); });
}
