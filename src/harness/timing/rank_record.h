// rank's record: the trials of every target (rank_trials.h) and the rankings of their costs
// relative to each width's baseline in the same round (ratio_ranking.h), with its text; the command prints the text or the JSON, the report page
// draws the same record.
#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "core/control_settings.h"
#include "harness/progress.h"
#include "harness/timing/rank_trials.h"
#include "harness/timing/ranking.h"
#include "harness/timing/ratio_ranking.h"

struct TRankRecord {
  TControlChoice control;
  TRankTrials trials;
  // Per width (Extended, Double, Single) and per measure (the sweep, then the fixed argument):
  // the runs' costs relative to the width's baseline, round by round, ranked.
  std::vector<TWidthRatios> rankings;
  // What the figures cannot be trusted for: widths ranked with preempted rounds.
  std::vector<std::string> warnings;
};

// A routine from outside the program that rounded wrongly on the edge cases: not ranked.
struct TRankRefusal {
  std::string message;  // "<label>: not ranked: it disagrees with the reference on ..."
};

// Runs the trials under the control word loaded now (`control` names it) and ranks them. Instead
// of a record, the error that leaves nothing to rank: the trials' child process gave no result,
// a routine faulted (the trials stop at the first fault), or a target has fewer counted trials
// than a median interval needs; or the refusal of a routine that rounds wrongly.
std::variant<TRankRecord, std::string, TRankRefusal> RankTargets(const TRankPlan& plan, const TControlChoice& control,
                                                                 const TProgressReport& progress = {});

// The trials' record ranked, each width on its ratios to `baselines[width]` (an index into the
// trials' runs), or without one given to the run of the width marked as the reference.
TRankRecord RankRecordOf(const TControlChoice& control, TRankTrials trials,
                         const std::map<TSweepWidth, std::size_t>& baselines = {});

// What rank prints: the line of the rounds (and of the rounds left out), then per ranking its
// heading, each target's ratio and costs in ranked order, the ranking and its steps.
std::vector<std::string> RankLines(const TRankRecord& record);
