#include "harness/report/report_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "core/text_format.h"
#include "harness/machine/run_context.h"

namespace {

constexpr int Width = 900;
constexpr int LabelWidth = 190;   // the label column
constexpr int PlotLeft = 200;
constexpr int PlotRight = 620;
constexpr int ValueLeft = 630;    // the median or "below resolution"
constexpr int RowHeight = 26;
constexpr int MarkHeight = 16;    // between two rows: the ranking's mark
constexpr int TitleHeight = 26;
constexpr int AxisHeight = 30;

std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}


// A round step for about five axis ticks up to `top`.
double TickStep(double top) {
  const double rough = top / 5;
  const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
  for (double factor : {1.0, 2.0, 5.0})
    if (factor * magnitude >= rough) return factor * magnitude;
  return 10 * magnitude;
}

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
    out_ += "<rect x=\"" + Format("%.1f", x) + "\" y=\"" + Format("%.1f", y) + "\" width=\"" +
            Format("%.1f", std::max(w, 1.0)) + "\" height=\"" + Format("%.1f", h) + "\" " + style + "/>\n";
  }

 private:
  std::string& out_;
};

int GroupHeight(const TPlotGroup& group) {
  const int rows = static_cast<int>(group.entries.size());
  return TitleHeight + rows * RowHeight + std::max(rows - 1, 0) * MarkHeight + AxisHeight;
}

void DrawGroup(TSvgWriter& svg, const TPlotGroup& group, int top) {
  svg.Text(10, top + 18, group.title, " font-weight=\"bold\"");
  // The scale starts at zero: a cost is never drawn below it.
  double highest = 0;
  for (const TPlotEntry& entry : group.entries)
    highest = std::max(highest, *std::ranges::max_element(entry.values));
  if (highest <= 0) highest = 1;
  const double step = TickStep(highest);
  const double scaleTop = std::ceil(highest / step) * step;
  const auto x = [&](double value) {
    return PlotLeft + std::clamp(value, 0.0, scaleTop) / scaleTop * (PlotRight - PlotLeft);
  };
  int y = top + TitleHeight;
  for (std::size_t i = 0; i < group.entries.size(); ++i) {
    const TPlotEntry& entry = group.entries[i];
    const TBoxSummary box = BoxSummaryOf(entry.values);
    const double middle = y + RowHeight / 2.0;
    svg.Text(10, middle + 4, entry.label);
    svg.Line(x(box.min), middle, x(box.max), middle, "stroke=\"#555555\"");
    svg.Line(x(box.min), middle - 5, x(box.min), middle + 5, "stroke=\"#555555\"");
    svg.Line(x(box.max), middle - 5, x(box.max), middle + 5, "stroke=\"#555555\"");
    svg.Rect(x(box.q1), middle - 8, x(box.q3) - x(box.q1), 16, "fill=\"#c6dbef\" stroke=\"#3182bd\"");
    if (entry.estimate.interval)
      svg.Rect(x(entry.estimate.interval->low), middle - 3, x(entry.estimate.interval->high) - x(entry.estimate.interval->low),
               6, "fill=\"#08519c\"");
    svg.Line(x(box.median), middle - 9, x(box.median), middle + 9, "stroke=\"#cb181d\" stroke-width=\"2\"");
    const std::string value = entry.estimate.resolved ? Format("%.3f ns", entry.estimate.spread.median)
                                                      : "below resolution (up to " + Format("%.3f ns)", entry.estimate.UpTo());
    svg.Text(ValueLeft, middle + 4, value);
    y += RowHeight;
    if (i + 1 < group.entries.size()) {
      const std::string& mark = group.marks[i];
      const std::string text = mark == "<" ? "< significantly cheaper" : mark == "~" ? "~ indistinguishable" : "? not tested";
      svg.Text(24, y + 11, text + (group.notes[i].empty() ? "" : " (" + group.notes[i] + ")"),
               mark == "<" ? " font-size=\"10\" fill=\"#006d2c\"" : " font-size=\"10\" fill=\"#636363\"");
      y += MarkHeight;
    }
  }
  svg.Line(PlotLeft, y + 2, PlotRight, y + 2, "stroke=\"#000000\"");
  for (double tick = 0; tick <= scaleTop + step / 2; tick += step) {
    svg.Line(x(tick), y + 2, x(tick), y + 6, "stroke=\"#000000\"");
    svg.Text(x(tick), y + 18, Format("%g", tick), " font-size=\"10\" text-anchor=\"middle\"");
  }
  svg.Text(PlotRight + 24, y + 18, "ns per conversion", " font-size=\"10\"");
}

}  // namespace

std::vector<TPlotGroup> PlotGroups(const std::vector<TRankedRun>& runs, const std::vector<TRanking>& rankings) {
  std::vector<TPlotGroup> groups;
  for (const TRanking& ranking : rankings) {
    TPlotGroup group;
    group.title = WidthTitle(ranking.width) + ", cost per conversion " + MeasureName(ranking.measure);
    for (std::size_t index : ranking.order) {
      const TConversionTimings& timings = runs[index].timings;
      group.entries.push_back({runs[index].label, timings.Values(ranking.measure), timings.Estimate(ranking.measure)});
    }
    for (std::size_t i = 0; i + 1 < ranking.order.size(); ++i) {
      if (ranking.steps.empty()) {
        group.marks.push_back("");
        group.notes.push_back(ranking.untested);
        continue;
      }
      const TRankStep& step = ranking.steps[i];
      group.marks.push_back(step.significant ? "<" : "~");
      group.notes.push_back("Holm-adjusted p = " + PValueText(step.adjustedP));
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

std::string SvgPlot(const std::vector<TPlotGroup>& groups) {
  int height = 40;
  for (const TPlotGroup& group : groups) height += GroupHeight(group);
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(Width) + "\" height=\"" +
                    std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(Width) + " " +
                    std::to_string(height) + "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"12\">\n";
  TSvgWriter svg(out);
  svg.Rect(0, 0, Width, height, "fill=\"#ffffff\"");
  svg.Text(10, 22,
           "Box: quartiles; whiskers: minimum and maximum; red: median; dark bar: its 95% interval",
           " font-size=\"11\" fill=\"#333333\"");
  int top = 34;
  for (const TPlotGroup& group : groups) {
    DrawGroup(svg, group, top);
    top += GroupHeight(group);
  }
  return out + "</svg>\n";
}

TReportPage RankPage(const TRankRecord& record, const TRunContext& context) {
  return {"roundbench-cli rank", PlotGroups(record.trials.runs, record.rankings), context, RankLines(record)};
}

std::string HtmlPage(const TReportPage& page) {
  const std::string& title = page.title;
  std::string out = "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
                    "<meta charset=\"utf-8\"/>\n<title>" + Escaped(title) + "</title>\n"
                    "<style>body{font-family:'DejaVu Sans',sans-serif;margin:1.5em}"
                    "table{border-collapse:collapse}td{padding:2px 10px;border-bottom:1px solid #ddd}"
                    "pre{background:#f6f6f6;padding:8px}</style>\n</head>\n<body>\n<h1>" + Escaped(title) + "</h1>\n";
  out += SvgPlot(page.groups);
  out += "<h2>Machine</h2>\n<table>\n";
  for (const auto& [name, value] : RunContextRows(page.context))
    out += "<tr><td>" + Escaped(name) + "</td><td>" + Escaped(value) + "</td></tr>\n";
  out += "</table>\n<h2>Results</h2>\n<pre>";
  for (const std::string& line : page.results) out += Escaped(line) + "\n";
  return out + "</pre>\n</body>\n</html>\n";
}

std::optional<std::string> WriteReportFiles(const TReportFiles& files, const TReportPage& page) {
  const std::pair<const std::string*, std::string> outputs[] = {
      {&files.html, files.html.empty() ? "" : HtmlPage(page)},
      {&files.svg, files.svg.empty() ? "" : SvgPlot(page.groups)},
  };
  for (const auto& [path, text] : outputs) {
    if (path->empty()) continue;
    std::ofstream out(*path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) return "cannot write " + *path + ": " + std::strerror(errno);
  }
  return std::nullopt;
}
