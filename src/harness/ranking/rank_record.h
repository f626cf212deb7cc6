// rank's record: the machine it ran on, the trials of every target (rank_trials.h), the rankings
// of their costs relative to each width's baseline in the same round (ratio_ranking.h) and the
// warnings about them; its views (text, JSON: rank_views.h; the page: report_page.h) draw it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/control_settings.h"
#include "harness/machine/run_context.h"
#include "harness/progress.h"
#include "harness/ranking/ratio_ranking.h"
#include "harness/timing/rank_trials.h"
#include "harness/timing/ranked_run.h"

struct TRankRecord {
  TControlChoice control;
  TRunContext machine;
  TRankTrials trials;
  // Per width (Extended, Double, Single) and per measure (the sweep, then the fixed argument):
  // the runs' costs relative to the width's baseline, round by round, ranked.
  std::vector<TWidthRatios> rankings;
  // What the figures cannot be trusted for: the machine's (machine_warnings.h) first, then
  // widths ranked with preempted rounds, then a machine busy with other work (machine_load.h).
  std::vector<std::string> warnings;
};

// Runs the trials under the control word loaded now (`control` names it) on `machine` (read
// before them; pinned to `cpu` when one is given) and ranks them. Throws what leaves nothing to
// rank: RunRankTrials' TRoutineFailure (a worker process gave no result, a routine faulted) and
// TRoutineDisagreement (a routine that rounds wrongly), and TWorkbenchError when a target has
// fewer counted trials than a median interval needs.
TRankRecord RankTargets(const TRankPlan& plan, const TControlChoice& control, const TMachineContext& machine,
                        std::optional<int> cpu, const TProgressReport& progress = {});

// The trials' record ranked, each width on its ratios to `baselines[width]` (an index into the
// trials' runs), or without one given to the run of the width marked as the reference.
TRankRecord RankRecordOf(const TControlChoice& control, const TRunContext& machine, TRankTrials trials,
                         const std::map<TSweepWidth, std::size_t>& baselines = {});
