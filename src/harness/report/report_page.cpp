/*
 * Turns the record of a rank or benchmark run into plots, and these into an SVG drawing or an HTML
 * page with the drawing inside. RankPage and BenchmarkPage collect plot groups, machine data and
 * text lines; PlotGroups builds the groups; SvgPlot stacks them from top to bottom, with DrawGroup
 * giving each its own axis; WriteReportFiles renders what was asked for and writes it. The drawing
 * code appends to one shared string, so whatever is drawn later lies on top of what came before.
 */
#include "harness/report/report_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/text_format.h"
#include "harness/machine/run_context.h"
#include "harness/ranking/benchmark_views.h"
#include "harness/ranking/rank_views.h"
#include "harness/report/output_file.h"
#include "harness/report/xml_text.h"

namespace {

// Horizontal positions and heights are in the drawing's own units, shared by all groups so that
// their columns line up.
constexpr int Width = 900;
constexpr int LabelWidth = 190;  // the label column
constexpr int PlotLeft = 200;
constexpr int PlotRight = 620;
constexpr int ValueLeft = 630;  // the median or "below resolution"
constexpr int RowHeight = 26;
constexpr int MarkHeight = 16;  // between two rows: the ranking's mark
constexpr int TitleHeight = 26;
constexpr int AxisHeight = 30;

std::string Escaped(std::string_view text) { return XmlEscaped(text, TXmlEscaping::Markup); }

// A round step for about five axis ticks up to `top`.
double TickStep(double top) {
  // `top` must be above zero for the logarithm. For 0.07 the rough step is 0.014 and the magnitude
  // 0.01, so the factor 2 gives 0.02.
  const double rough = top / 5;
  const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
  for (double factor : {1.0, 2.0, 5.0})
    if (factor * magnitude >= rough) return factor * magnitude;
  // Reached when the rough step is above five magnitudes: 40 gives 8 with magnitude 1, hence 10.
  return 10 * magnitude;
}

// Appends elements to a string it does not own, which must outlive it. Text content is escaped
// here, but `extra` and `style` go in as they are and must be well-formed attributes; `extra` also
// has to bring its leading space.
class TSvgWriter {
 public:
  explicit TSvgWriter(std::string& out) : out_(out) {}
  void Text(double x, double y, const std::string& text, const char* extra = "") {
    out_ += "<text x=\"" + Format("%.1f", x) + "\" y=\"" + Format("%.1f", y) + "\"" + extra + ">" + Escaped(text) +
            "</text>\n";
  }
  void Line(double x1, double y1, double x2, double y2, const char* style) {
    out_ += "<line x1=\"" + Format("%.1f", x1) + "\" y1=\"" + Format("%.1f", y1) + "\" x2=\"" + Format("%.1f", x2) +
            "\" y2=\"" + Format("%.1f", y2) + "\" " + style + "/>\n";
  }
  void Rect(double x, double y, double w, double h, const char* style) {
    // At least one unit wide, so that a box or an interval whose ends coincide remains visible.
    out_ += "<rect x=\"" + Format("%.1f", x) + "\" y=\"" + Format("%.1f", y) + "\" width=\"" +
            Format("%.1f", std::max(w, 1.0)) + "\" height=\"" + Format("%.1f", h) + "\" " + style + "/>\n";
  }

 private:
  std::string& out_;
};

// Must equal the distance DrawGroup moves down, or groups overlap: three rows take 26 + 3 * 26 + 2
// * 16 + 30 = 166.
int GroupHeight(const TPlotGroup& group) {
  const int rows = static_cast<int>(group.entries.size());
  return TitleHeight + rows * RowHeight + std::max(rows - 1, 0) * MarkHeight + AxisHeight;
}

// Fewer values than this are drawn one by one: quartiles of a handful of values say little.
constexpr std::size_t FewestForABox = 10;
// About what fits the label column at the labels' size.
constexpr std::size_t LabelCharacters = 26;

// The label as it fits the column: cut, with an ellipsis, at a character boundary.
std::string FittedLabel(const std::string& label) {
  // The length is counted in bytes, so a label with multi-byte characters is cut after fewer
  // visible characters.
  if (label.size() <= LabelCharacters) return label;
  // `cut` is the first byte dropped. While it is a UTF-8 continuation byte the cut moves back to
  // the lead byte, so that the character is dropped whole.
  std::size_t cut = LabelCharacters - 1;
  while (cut > 0 && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80) --cut;
  return label.substr(0, cut) + "\u2026";
}

// The axis: from the smallest value to the largest, zero included for costs (a cost's bar starts
// there) and the marked value for ratios, widened by a little for ratios, whose differences
// are small next to their size.
struct TScale {
  double low;
  double high;
  double step;
};
TScale ScaleOf(const TPlotGroup& group) {
  double low = group.markedValue ? *group.markedValue : 0, high = low;
  for (const TPlotEntry& entry : group.entries) {
    // Each entry needs at least one value, as minmax has no result for an empty range.
    const auto [smallest, largest] = std::ranges::minmax(entry.values);
    low = std::min(low, smallest);
    high = std::max(high, largest);
  }
  if (group.markedValue) {
    // A ratio is never below zero: the margin stops there.
    const double margin = std::max((high - low) * 0.05, 0.005);
    low = std::max(low - margin, 0.0);
    high += margin;
  }
  // Happens for costs that are all zero; the axis then runs from 0 to 1, which keeps TickStep from
  // a logarithm of zero and DrawGroup from dividing by zero.
  if (high <= low) high = low + 1;
  const double step = TickStep(high - low);
  // Both ends move outwards to a multiple of the step. Ratios from 0.98 to 1.04 are widened to
  // 0.975 and 1.045, get the step 0.02 and an axis from 0.96 to 1.06.
  return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

// Draws one group with its upper edge at `top`. It writes through `svg` and also directly to
// `out`, which must be the string `svg` appends to, or the pieces would not come in order.
void DrawGroup(TSvgWriter& svg, std::string& out, const TPlotGroup& group, int top) {
  svg.Text(10, top + 18, group.title, " font-weight=\"bold\"");
  const TScale scale = ScaleOf(group);
  // Maps a value to its horizontal position: on an axis from 0.96 to 1.06, 1.0 lies at 200 + 0.4 *
  // 420 = 368. The clamp matters for intervals, which ScaleOf does not look at: an end beyond the
  // axis is drawn at its edge instead of across the neighbouring columns.
  const auto x = [&](double value) {
    return PlotLeft +
           (std::clamp(value, scale.low, scale.high) - scale.low) / (scale.high - scale.low) * (PlotRight - PlotLeft);
  };
  const int rowsTop = top + TitleHeight;
  int y = rowsTop;
  for (std::size_t i = 0; i < group.entries.size(); ++i) {
    const TPlotEntry& entry = group.entries[i];
    const double middle = y + RowHeight / 2.0;
    const std::string shown = FittedLabel(entry.label);
    // A shortened label is wrapped in a group with a title element, which browsers show in full
    // when the pointer rests on it.
    if (shown != entry.label) out += "<g><title>" + Escaped(entry.label) + "</title>\n";
    svg.Text(10, middle + 4, shown);
    if (shown != entry.label) out += "</g>\n";
    if (entry.values.size() < FewestForABox) {
      // Each value a point, alternately a little above and below the middle so that equal
      // values stay apart.
      for (std::size_t k = 0; k < entry.values.size(); ++k)
        out += "<circle cx=\"" + Format("%.1f", x(entry.values[k])) + "\" cy=\"" +
               Format("%.1f", middle + (k % 2 ? 3 : -3)) + "\" r=\"2.5\" fill=\"#3182bd\"/>\n";
    } else {
      const TBoxSummary box = BoxSummaryOf(entry.values);
      svg.Line(x(box.min), middle, x(box.max), middle, "stroke=\"#555555\"");
      svg.Line(x(box.min), middle - 5, x(box.min), middle + 5, "stroke=\"#555555\"");
      svg.Line(x(box.max), middle - 5, x(box.max), middle + 5, "stroke=\"#555555\"");
      svg.Rect(x(box.q1), middle - 7, x(box.q3) - x(box.q1), 14, "fill=\"#c6dbef\" stroke=\"#3182bd\"");
    }
    // The interval under the row's middle, clear of the whiskers and the box.
    if (entry.interval)
      svg.Rect(x(entry.interval->low), middle + 8, x(entry.interval->high) - x(entry.interval->low), 3,
               "fill=\"#08519c\"");
    // Drawn after the box and the interval so that neither covers the median.
    svg.Line(x(entry.median), middle - 9, x(entry.median), middle + 9, "stroke=\"#cb181d\" stroke-width=\"2\"");
    svg.Text(ValueLeft, middle + 4, entry.valueText);
    y += RowHeight;
    if (i + 1 < group.entries.size()) {
      // Entry i of `marks` and `notes` belongs to the gap between rows i and i + 1, so both need
      // one element fewer than there are rows.
      const std::string& mark = group.marks[i];
      if (!mark.empty()) {
        const std::string text = mark == "<"   ? "< significantly cheaper"
                                 : mark == "?" ? "? too few to test"
                                               : "~ indistinguishable";
        svg.Text(24, y + 11, text + (group.notes[i].empty() ? "" : " (" + group.notes[i] + ")"),
                 mark == "<" ? " font-size=\"10\" fill=\"#006d2c\"" : " font-size=\"10\" fill=\"#636363\"");
      }
      // The gap is kept also where the mark is empty, as GroupHeight counts it in any case.
      y += MarkHeight;
    }
  }
  // Drawn once the rows are done, because only now is `y` at their lower end, where the line meets
  // the axis.
  if (group.markedValue) {
    svg.Line(x(*group.markedValue), rowsTop, x(*group.markedValue), y + 2,
             "stroke=\"#000000\" stroke-dasharray=\"4,3\"");
  }
  svg.Line(PlotLeft, y + 2, PlotRight, y + 2, "stroke=\"#000000\"");
  // The extra half step keeps the last tick when the repeated additions end slightly above `high`.
  for (double tick = scale.low; tick <= scale.high + scale.step / 2; tick += scale.step) {
    // Zero as "0", not "-0" or "1e-17" left by the sum of steps.
    const double shownTick = std::fabs(tick) < scale.step / 1e6 ? 0.0 : tick;
    // Compared with a tolerance for the same rounding; where the marked value falls between two
    // ticks, no label is bold.
    const bool marked = group.markedValue && std::fabs(shownTick - *group.markedValue) < scale.step / 1e6;
    svg.Line(x(shownTick), y + 2, x(shownTick), y + 6, "stroke=\"#000000\"");
    svg.Text(x(shownTick), y + 18, Format("%g", shownTick),
             marked ? " font-size=\"10\" font-weight=\"bold\" text-anchor=\"middle\""
                    : " font-size=\"10\" text-anchor=\"middle\"");
  }
  svg.Text(PlotRight + 24, y + 18, group.unit, " font-size=\"10\"");
}

// One row of a cost plot. The points or box come from the single values, the red line and the
// interval from the estimate over them; a cost that was not resolved shows its upper limit in
// place of a median.
TPlotEntry CostEntry(const TRankedRun& run) {
  const std::vector<double> values = run.timings.Values(TCostMeasure::LessLoopNanoseconds);
  const TCostEstimate estimate = EstimateCost(values);
  return {run.label, values, estimate.spread.median, estimate.interval,
          estimate.resolved ? Format("%.3f ns", estimate.spread.median)
                            : "below resolution (up to " + Format("%.3f ns)", estimate.UpTo())};
}

}  // namespace

// The ratio plots come first, the sweep's for the widths in the order of `ratios` and then the
// fixed argument's, followed by one cost plot per width that has runs.
std::vector<TPlotGroup> PlotGroups(const std::vector<TRankedRun>& runs, const std::vector<TWidthRatios>& ratios) {
  std::vector<TPlotGroup> groups;
  for (TRatioMeasure measure : {TRatioMeasure::Sweep, TRatioMeasure::FixedArgument})
    for (const TWidthRatios& width : ratios) {
      if (width.measure != measure) continue;
      const TPairedRanking& ranking = width.ranking;
      const std::string& baseline = runs[width.baseline].label;
      TPlotGroup group{
          WidthTitle(width.width) + ", cost " + RatioMeasureName(measure, width.workload) + " relative to " + baseline +
              (width.workload == TSweepWorkload::WholeSweep ? " in the same repetition" : " in the same round"),
          "ratio to " + baseline,
          {},
          {},
          {},
          1.0};
      // Indices take two steps here: `order` holds positions within this width's runs, and
      // `width.runs` turns such a position into an index into `runs`. The ratios and estimates are
      // indexed by the position.
      for (std::size_t target : ranking.order)
        group.entries.push_back({runs[width.runs[target]].label, ranking.ratios[target],
                                 ranking.estimates[target].median, ranking.estimates[target].interval,
                                 Format("%.3fx", ranking.estimates[target].median)});
      for (const TPairedStep& step : ranking.steps) {
        // A pair with too few rounds to test is marked "?" whatever its significance says, and its
        // note gives the number needed instead of a p-value. The steps have to follow `order`, one
        // per neighbouring pair, to land in the right gaps.
        group.marks.push_back(step.pairsNeeded ? "?" : step.significant ? "<" : "~");
        group.notes.push_back(step.pairsNeeded ? std::to_string(*step.pairsNeeded) + " needed"
                                               : "Holm-adjusted p = " + PValueText(step.adjustedP));
      }
      groups.push_back(std::move(group));
    }
  for (TSweepWidth widthOf : {TSweepWidth::Extended, TSweepWidth::Double, TSweepWidth::Single}) {
    TPlotGroup group{WidthTitle(widthOf) + ", cost per conversion in the sweep less the loop",
                     "ns per conversion",
                     {},
                     {},
                     {},
                     std::nullopt};
    // Where the width has a sweep ranking, its order is reused so that the rows match those of the
    // ratio plot; a width without one keeps the order of `runs`.
    const auto ranked = std::ranges::find_if(
        ratios, [&](const TWidthRatios& w) { return w.width == widthOf && w.measure == TRatioMeasure::Sweep; });
    if (ranked != ratios.end()) {
      for (std::size_t target : ranked->ranking.order) group.entries.push_back(CostEntry(runs[ranked->runs[target]]));
    } else {
      for (const TRankedRun& run : runs)
        if (run.width == widthOf) group.entries.push_back(CostEntry(run));
    }
    // Has to come before the two assignments below, whose size() - 1 would wrap around for an
    // empty group.
    if (group.entries.empty()) continue;
    // Costs are not tested against each other, so every gap gets an empty mark.
    group.marks.assign(group.entries.size() - 1, "");
    group.notes.assign(group.entries.size() - 1, "");
    groups.push_back(std::move(group));
  }
  return groups;
}

std::string SvgPlot(const std::vector<TPlotGroup>& groups) {
  // The 34 units above the first group, which hold the caption, and 6 below the last one.
  int height = 40;
  for (const TPlotGroup& group : groups) height += GroupHeight(group);
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(Width) + "\" height=\"" +
                    std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(Width) + " " +
                    std::to_string(height) + "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"12\">\n";
  TSvgWriter svg(out);
  svg.Rect(0, 0, Width, height, "fill=\"#ffffff\"");
  svg.Text(10, 22,
           "Box: quartiles; whiskers: minimum and maximum; fewer than 10 values: each a point; red: median; "
           "bar under it: its 95% interval; dashed: 1.0",
           " font-size=\"10\" fill=\"#333333\"");
  int top = 34;
  for (const TPlotGroup& group : groups) {
    DrawGroup(svg, out, group, top);
    top += GroupHeight(group);
  }
  return out + "</svg>\n";
}

TReportPage RankPage(const TRankRecord& record) {
  return {"roundbench-cli rank", PlotGroups(record.trials.runs, record.rankings), record.machine, RankLines(record)};
}

TReportPage BenchmarkPage(const TBenchmarkRecord& record) {
  std::vector<std::string> results;
  if (record.timed) {
    // A target that ended in an error adds no lines here. When nothing was timed, the results stay
    // empty.
    for (std::size_t target = 0; target < record.targets.size(); ++target)
      if (!record.targets[target].error)
        for (std::string& line : BenchmarkTargetLines(record, target)) results.push_back(std::move(line));
    for (std::string& line : BenchmarkRankingLines(record)) results.push_back(std::move(line));
  }
  return {"roundbench-cli benchmark --repeat " + std::to_string(record.repeat),
          PlotGroups(record.timedRuns, record.ratios), record.machine, std::move(results)};
}

// Lays out heading, drawing, machine table and result lines in one self-contained page. Its tags
// are closed as XML requires, so it parses as HTML and as XHTML; titles, table cells and result
// lines are escaped on the way in.
std::string HtmlPage(const TReportPage& page) {
  const std::string& title = page.title;
  std::string out =
      "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
      "<meta charset=\"utf-8\"/>\n<title>" +
      Escaped(title) +
      "</title>\n"
      "<style>body{font-family:'DejaVu Sans',sans-serif;margin:1.5em}"
      "table{border-collapse:collapse}td{padding:2px 10px;border-bottom:1px solid #ddd}"
      "pre{background:#f6f6f6;padding:8px}</style>\n</head>\n<body>\n<h1>" +
      Escaped(title) + "</h1>\n";
  out += SvgPlot(page.groups);
  out += "<h2>Machine</h2>\n<table>\n";
  for (const auto& [name, value] : RunContextRows(page.context))
    out += "<tr><td>" + Escaped(name) + "</td><td>" + Escaped(value) + "</td></tr>\n";
  out += "</table>\n<h2>Results</h2>\n<pre>";
  for (const std::string& line : page.results) out += Escaped(line) + "\n";
  return out + "</pre>\n</body>\n</html>\n";
}

// An empty path means that the format is not wanted, and it is then not rendered either.
void WriteReportFiles(const TReportFiles& files, const TReportPage& page) {
  // Both texts are complete before the first file is written, so an exception while rendering
  // leaves both files untouched. If writing the SVG file throws, the HTML file is already in
  // place.
  const std::pair<const std::string*, std::string> outputs[] = {
      {&files.html, files.html.empty() ? "" : HtmlPage(page)},
      {&files.svg, files.svg.empty() ? "" : SvgPlot(page.groups)},
  };
  for (const auto& [path, text] : outputs) {
    if (!path->empty()) WriteOutputFile(*path, text);
  }
}
