// The report to look at: box plots of the ratios to each width's baseline with the ranking's
// marks between neighbours, then of the costs per conversion less the loop, grouped by width, as an SVG picture alone
// or inside one self-contained HTML page with the machine record and the text of the results. Hand-written SVG, no
// script, no file or address outside the page.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "harness/machine/run_context.h"
#include "harness/ranking/benchmark_record.h"
#include "harness/ranking/rank_record.h"
#include "harness/ranking/ratio_ranking.h"
#include "harness/timing/ranked_run.h"

// Where a report page and a plot go; empty for none.
struct TReportFiles {
  std::string html;
  std::string svg;
};

struct TPlotEntry {
  std::string label;
  std::vector<double> values;  // one per trial or repetition, in the group's unit
  double median;
  std::optional<TMedianInterval> interval;
  std::string valueText;  // beside the row: the median, or what a cost below resolution is at most
};

struct TPlotGroup {
  std::string title;
  std::string unit;                 // under the axis
  std::vector<TPlotEntry> entries;  // in ranked order
  // Between entry i and i + 1: "<" significant, "~" indistinguishable, "?" too few to test, ""
  // no ranking shown.
  std::vector<std::string> marks;
  std::vector<std::string> notes;     // the p-values of the marks, one per mark
  std::optional<double> markedValue;  // a value drawn across the rows: 1.0 of a ratio
};

// Groups in this order: the ratio to the baseline in the sweep, per width; on the fixed argument,
// per width; then the cost per conversion less the loop in ns, per width, in the order of the
// width's ratio ranking. Runs of a width without a ratio ranking (no baseline ran) get a group of
// their cost less the loop only.
std::vector<TPlotGroup> PlotGroups(const std::vector<TRankedRun>& runs, const std::vector<TWidthRatios>& ratios);

// What a page shows: its title, the plot, the machine record and the results as text.
struct TReportPage {
  std::string title;
  std::vector<TPlotGroup> groups;
  TRunContext context;
  std::vector<std::string> results;
};

// rank's page: the record's rankings drawn, its text under them.
TReportPage RankPage(const TRankRecord& record);
// benchmark's page: the record's costs and ratios drawn, under them the lines of its targets
// that ran and their rankings, as benchmark prints them.
TReportPage BenchmarkPage(const TBenchmarkRecord& record);

std::string SvgPlot(const std::vector<TPlotGroup>& groups);
std::string HtmlPage(const TReportPage& page);

// Writes the page and the plot asked for, each whole or not at all (a temporary file renamed
// over the old one); throws TWorkbenchError with the reason when a file cannot be written.
void WriteReportFiles(const TReportFiles& files, const TReportPage& page);
