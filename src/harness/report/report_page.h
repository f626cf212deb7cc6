// The report to look at: box plots of the costs per conversion, grouped by width, with the
// ranking's marks between neighbours, as an SVG picture alone or inside one self-contained HTML
// page with the machine record and the text of the results. Hand-written SVG, no script, no
// file or address outside the page.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "harness/machine/run_context.h"
#include "harness/timing/rank_record.h"
#include "harness/timing/ranking.h"

// Where a report page and a plot go (--html, --svg); empty for none.
struct TReportFiles {
  std::string html;
  std::string svg;
};

struct TPlotEntry {
  std::string label;
  std::vector<double> values;  // nanoseconds per conversion, one per trial or repetition
  TCostEstimate estimate;
};

struct TPlotGroup {
  std::string title;
  std::vector<TPlotEntry> entries;  // in ranked order
  // Between entry i and i + 1: "<" significant, "~" indistinguishable, "" not tested.
  std::vector<std::string> marks;
  std::vector<std::string> notes;   // the p-values of the marks, one per mark
};

// One group per ranking, its entries in the ranking's order.
std::vector<TPlotGroup> PlotGroups(const std::vector<TRankedRun>& runs, const std::vector<TRanking>& rankings);

// What a page shows: its title, the plot, the machine record and the results as text.
struct TReportPage {
  std::string title;
  std::vector<TPlotGroup> groups;
  TRunContext context;
  std::vector<std::string> results;
};

// rank's page: the record's rankings drawn, its text under them.
TReportPage RankPage(const TRankRecord& record, const TRunContext& context);

std::string SvgPlot(const std::vector<TPlotGroup>& groups);
std::string HtmlPage(const TReportPage& page);

// Writes the page and the plot asked for; returns the reason when a file cannot be written.
std::optional<std::string> WriteReportFiles(const TReportFiles& files, const TReportPage& page);
