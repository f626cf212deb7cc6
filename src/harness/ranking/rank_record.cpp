/*
 * Builds rank's record from finished trials, or runs the trials first and then builds it. Both
 * routes meet in `RankRecordOf`, which ranks the runs and gathers the warnings in a fixed order.
 */
#include "harness/ranking/rank_record.h"

#include "core/errors.h"
#include "core/text_format.h"
#include "harness/machine/machine_load.h"
#include "harness/machine/machine_warnings.h"
#include "harness/statistics/sample_statistics.h"

TRankRecord RankRecordOf(const TControlChoice& control, const TRunContext& machine, TRankTrials trials,
                         const std::map<TSweepWidth, std::size_t>& baselines) {
  // `trials` is moved into the record here, so everything below reads `record.trials`; the
  // parameter no longer holds the data.
  TRankRecord record{control, machine, std::move(trials), {}, MachineWarnings(machine.machine)};
  // `roundProcess` tells the ranking which process each round ran in, which decides the kind of
  // interval its estimates get.
  record.rankings = RankRatios(record.trials.runs, baselines, TSweepWorkload::Stretch, record.trials.roundProcess);
  for (const auto& [width, count] : record.trials.keptPreempted)
    record.warnings.push_back(std::string(RoundWidthName(width)) + ": " + std::to_string(count) +
                              " of the rounds ranked had a preempted trial (another process took the CPU), as too few "
                              "ran without; their figures include that process's time");
  // The busy share is a fraction, printed as a percentage: 0.5 reads as 50%.
  if (MachineWasBusy(record.trials.otherCpusBusy))
    record.warnings.push_back(
        Format("the other CPUs were %.0f%% busy while the trials ran: other work can change "
               "one routine's cost against another's in every process at once, beyond the "
               "intervals; rank again on a quieter machine to check a small difference",
               *record.trials.otherCpusBusy * 100));
  return record;
}

TRankRecord RankTargets(const TRankPlan& plan, const TControlChoice& control, const TMachineContext& machine,
                        std::optional<int> cpu, const TProgressReport& progress) {
  // The count is checked on what the trials delivered, before any ranking, so one target with too
  // few counted trials fails the whole command instead of giving a figure without an interval.
  TRankTrials trials = RunRankTrials(plan, progress);
  for (const TRankedRun& run : trials.runs)
    if (run.timings.Count() < MinimumMedianIntervalSample)
      throw TWorkbenchError("rank: " + run.label + " has " + std::to_string(run.timings.Count()) +
                            " counted trials; at least " + std::to_string(MinimumMedianIntervalSample) + " are needed");
  return RankRecordOf(control, RunContextOn(machine, cpu), std::move(trials), plan.baselines);
}
