// The rankings of rank and benchmark --repeat: per width, each run's cost relative to the
// width's baseline measured in the same round (paired_ranking.h), for the cost of the whole
// sweep step and for the cost on the fixed argument, with the absolute costs beside them; as
// report lines and as JSON.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "harness/ranking/paired_ranking.h"
#include "harness/timing/ranked_run.h"

// What is paired per round: the TSC ticks of a whole step of the sweep (the same steps for every
// run of a width), or of a step of the fixed-argument loop.
enum class TRatioMeasure { Sweep, FixedArgument };
// The drift between reruns minutes apart that no run sees between its own processes, as a
// fraction of a ratio, per measure: the smallest that let every candidate's rerun intervals cover
// at least 96% of the other reruns' medians in three series of twenty reruns of rank (docs/timing.md).
// The fixed argument's is the larger: there a routine meets a dearer state in a whole process now
// and then, and a run cannot see how often the next will.
double RerunDrift(TRatioMeasure measure);
// What the sweep's steps are: a stretch of the window's sweep, different in every round (rank's
// short trials), or the window's whole sweep (benchmark's repetitions). The two weigh the values
// of the sweep differently (a stretch of about 1 ms covers a part of the range, the rounds
// between them all of it), so their ratios differ, and each is named for what it measures.
enum class TSweepWorkload { Stretch, WholeSweep };

// The per-round cost of `measure` in one trial or repetition.
double RoundCost(const TConversionCost& cost, TRatioMeasure measure);

struct TWidthRatios {
  TSweepWidth width;
  TRatioMeasure measure;
  TSweepWorkload workload;
  std::vector<std::size_t> runs;  // indices into the runs: this width's, in the runs' order
  std::size_t baseline;           // index into the runs
  TPairedRanking ranking;         // its indices into `runs`
  std::vector<int> processOf;     // the process of each round, or empty for one
};

// Per width with a baseline (Extended, Double, Single) and per measure (the sweep first): the
// ranking of that width's runs on their ratios to its baseline: `named[width]` (an index into
// the runs, of that width) where one is named, else the width's first reference run; widths
// without a baseline are left out. The runs of a width must have their trials or repetitions in
// the same rounds (TWorkbenchError otherwise); `processOf[width][round]` the process each round
// ran in, where they ran in several (rank_trials.h).
std::vector<TWidthRatios> RankRatios(const std::vector<TRankedRun>& runs,
                                     const std::map<TSweepWidth, std::size_t>& named, TSweepWorkload workload,
                                     const std::map<TSweepWidth, std::vector<int>>& processOf = {});

// "of a stretch of the sweep", "of the window's whole sweep" or "on the fixed argument 1234.5677".
std::string RatioMeasureName(TRatioMeasure measure, TSweepWorkload workload);
// Processes whose medians lie further apart than this met different states: the line says so.
inline constexpr double ProcessStateSpread = 0.01;
// "1.012x the reference (1.008 to 1.016), +1.2% of its step (+0.8% to +1.6%)", "1.012x
// RoundDoubleIbis (...)", "1.000x, the baseline"; an interval from the rounds of one process
// says so: "(1.008 to 1.016 within one process)", and one from processes that met different
// states says how far apart they were: "(0.985 to 1.031; its processes 8.3% apart)".
std::string RatioText(const TWidthRatios& ratios, std::size_t target, const std::vector<TRankedRun>& runs);

// The heading, one line per run (cheapest first: its ratio, then its absolute costs), the
// ranking "A < B ~ C" and a line per pair of neighbours.
std::vector<std::string> RatioLines(const TWidthRatios& ratios, const std::vector<TRankedRun>& runs);
nlohmann::ordered_json RatioJson(const TWidthRatios& ratios, const std::vector<TRankedRun>& runs);
