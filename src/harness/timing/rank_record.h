// rank's record: the trials of every target (rank_trials.h) and the rankings of their costs
// within each width, with its text; the command prints the text or the JSON, the report page
// draws the same record.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "core/control_settings.h"
#include "harness/progress.h"
#include "harness/timing/rank_trials.h"
#include "harness/timing/ranking.h"

struct TRankRecord {
  TControlChoice control;
  TRankTrials trials;
  // Within a width (Extended, Double, Single): the cost in the sweep, then on the fixed argument.
  std::vector<TRanking> rankings;
};

// Runs the trials under the control word loaded now (`control` names it) and ranks them. Instead
// of a record, the error that leaves nothing to rank: the trials' child process gave no result,
// a routine faulted (the trials stop at the first fault), or a target has fewer counted trials
// than a median interval needs.
std::variant<TRankRecord, std::string> RankTargets(const TRankPlan& plan, const TControlChoice& control,
                                                   const TProgressReport& progress = {});

// The trials' record ranked.
TRankRecord RankRecordOf(const TControlChoice& control, TRankTrials trials);

// What rank prints: the line of the rounds, then per ranking its heading, the cost of each
// target in ranked order, the ranking and its steps.
std::vector<std::string> RankLines(const TRankRecord& record);
