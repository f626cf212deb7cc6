// The plot's edge cases, drawn from given groups: values below zero where they are, small
// samples as points, long labels cut and whole in a tooltip, the ratio's 1.0 marked. Each
// picture is rendered by librsvg to check that it is one.
#include "harness/report/report_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include <unistd.h>

#include "core/errors.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

TPlotEntry Entry(const std::string& label, std::vector<double> values) {
  const TBoxSummary box = BoxSummaryOf(values);
  return {label, values, box.median, std::nullopt, "x"};
}

TPlotGroup Group(std::vector<TPlotEntry> entries, std::optional<double> marked = std::nullopt) {
  TPlotGroup group{"Edge cases", "ns per conversion", std::move(entries), {}, {}, marked};
  group.marks.assign(group.entries.size() - 1, "~");
  group.notes.assign(group.entries.size() - 1, "");
  return group;
}

// The x coordinates of the tick labels, by their text.
std::map<std::string, double> Ticks(const std::string& svg) {
  std::map<std::string, double> ticks;
  const std::regex tick(
      R"re(<text x="([-\d.]+)" y="[-\d.]+" font-size="10"(?: font-weight="bold")? text-anchor="middle">([^<]+)</text>)re");
  for (std::sregex_iterator it(svg.begin(), svg.end(), tick), end; it != end; ++it)
    ticks[(*it)[2]] = std::stod((*it)[1]);
  return ticks;
}

std::vector<double> Circles(const std::string& svg) {
  std::vector<double> x;
  const std::regex circle(R"re(<circle cx="([-\d.]+)")re");
  for (std::sregex_iterator it(svg.begin(), svg.end(), circle), end; it != end; ++it) x.push_back(std::stod((*it)[1]));
  return x;
}

void ExpectRenders(const std::string& svg, const std::string& name) {
  const fs::path file = fs::temp_directory_path() / (name + "-" + std::to_string(getpid()) + ".svg");
  const fs::path png = fs::path(file).replace_extension(".png");
  std::ofstream(file) << svg;
  std::string command = "rsvg-convert ";
  command.append(file.string()).append(" -o ").append(png.string());
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_GT(fs::file_size(png), 1000u);
  fs::remove(file);
  fs::remove(png);
}

TEST(ReportPageTest, ValuesBelowZeroAreDrawnWhereTheyAre) {
  // Ten values, a quarter below zero, down to -0.097: the axis reaches below zero.
  const std::string svg = SvgPlot({Group({Entry("Costs", {-0.097, -0.05, -0.01, 0.02, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6}),
                                          Entry("Other", std::vector<double>(12, 0.3))})});
  const std::map<std::string, double> ticks = Ticks(svg);
  ASSERT_TRUE(ticks.contains("0") && ticks.contains("0.2")) << svg;
  EXPECT_TRUE(std::ranges::any_of(ticks, [](const auto& tick) { return tick.first.starts_with("-"); })) << svg;
  const double perUnit = (ticks.at("0.2") - ticks.at("0")) / 0.2;
  // The whisker's left end: the first line of the row, at the minimum, left of zero.
  const std::regex whisker(R"re(<line x1="([-\d.]+)" y1="[-\d.]+" x2="[-\d.]+" y2="[-\d.]+" stroke="#555555"/>)re");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, whisker));
  EXPECT_NEAR(std::stod(m[1]), ticks.at("0") - 0.097 * perUnit, 0.2);
  ExpectRenders(svg, "below-zero");
}

TEST(ReportPageTest, SmallSamplesArePointsAndLargeOnesBoxes) {
  const std::string few =
      SvgPlot({Group({Entry("Nine", {1, 2, 3, 4, 5, 6, 7, 8, 9}), Entry("Six", {1, 2, 3, 4, 5, 6})})});
  EXPECT_EQ(Circles(few).size(), 15u);
  EXPECT_EQ(few.find("fill=\"#c6dbef\""), std::string::npos) << "a box drawn for fewer than 10 values";
  const std::string many =
      SvgPlot({Group({Entry("Ten", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), Entry("Eleven", std::vector<double>(11, 5))})});
  EXPECT_TRUE(Circles(many).empty());
  EXPECT_NE(many.find("fill=\"#c6dbef\""), std::string::npos);
  ExpectRenders(few, "points");

  // An interval as wide as the sample (six values: minimum to maximum) lies under the whisker,
  // not over it.
  TPlotEntry six = Entry("Six", {1, 2, 3, 4, 5, 6});
  six.interval = TMedianInterval{1, 6, 0.97};
  TPlotEntry ten = Entry("Ten", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  ten.interval = TMedianInterval{1, 10, 0.99};
  const std::string wide = SvgPlot({Group({six, ten})});
  std::smatch bar, whisker;
  ASSERT_TRUE(std::regex_search(
      wide, bar,
      std::regex(R"re(<rect x="[-\d.]+" y="([-\d.]+)" width="[-\d.]+" height="([-\d.]+)" fill="#08519c"/>)re")));
  ASSERT_TRUE(std::regex_search(
      wide, whisker,
      std::regex(R"re(<line x1="[-\d.]+" y1="([-\d.]+)" x2="[-\d.]+" y2="([-\d.]+)" stroke="#555555"/>)re")));
  EXPECT_EQ(whisker[1], whisker[2]);
  // The first bar is the six's, in the first row; the first whisker the ten's, in the second.
  const double rowGap = 26 + 16;
  EXPECT_GT(std::stod(bar[1]), std::stod(whisker[1]) - rowGap + 7);
}

TEST(ReportPageTest, LongLabelsAreCutAndWholeInATooltip) {
  const std::string label(68, 'L');
  const std::string accented = "RoundDoubleÉtéÉtéÉtéÉtéÉtéÉtéÉté";  // cut inside no character
  const std::string svg =
      SvgPlot({Group({Entry(label, std::vector<double>(10, 1)), Entry(accented, std::vector<double>(10, 2)),
                      Entry("Short", std::vector<double>(10, 3)), Entry("a<b & 'c'", std::vector<double>(10, 4))})});
  const std::string tooltip = std::string("<g><title>").append(label).append("</title>\n<text x=\"10.0\" y=\"");
  const std::string cut = std::string(">").append(label, 0, 25).append("\u2026</text>");
  EXPECT_NE(svg.find(tooltip), std::string::npos) << svg;
  EXPECT_NE(svg.find(cut), std::string::npos) << svg;
  EXPECT_EQ(svg.find(">" + label + "</text>"), std::string::npos);
  EXPECT_NE(svg.find("<title>" + accented + "</title>"), std::string::npos);
  EXPECT_NE(svg.find(">Short</text>"), std::string::npos);
  EXPECT_EQ(svg.find("<title>Short</title>"), std::string::npos);
  // Markup in a label escaped, the apostrophe as it is.
  EXPECT_NE(svg.find(">a&lt;b &amp; 'c'</text>"), std::string::npos) << svg;
  ExpectRenders(svg, "labels");
}

TEST(ReportPageTest, TheRatioViewMarksOne) {
  const std::string svg =
      SvgPlot({Group({Entry("Baseline", std::vector<double>(12, 1.0)),
                      Entry("Dearer", {1.04, 1.05, 1.05, 1.06, 1.05, 1.05, 1.04, 1.06, 1.05, 1.05})},
                     1.0)});
  const std::map<std::string, double> ticks = Ticks(svg);
  ASSERT_TRUE(ticks.contains("1")) << svg;
  EXPECT_NE(svg.find("font-weight=\"bold\" text-anchor=\"middle\">1</text>"), std::string::npos);
  const std::regex dashed(
      R"re(<line x1="([-\d.]+)" y1="[-\d.]+" x2="([-\d.]+)" y2="[-\d.]+" stroke="#000000" stroke-dasharray="4,3"/>)re");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(svg, m, dashed)) << svg;
  EXPECT_NEAR(std::stod(m[1]), ticks.at("1"), 0.1);
  // The axis does not start at zero: the 5% between the two would be a sliver.
  EXPECT_FALSE(ticks.contains("0"));
  ExpectRenders(svg, "ratio");
  // Far apart, the axis reaches down to zero but not below: no ratio is negative.
  const std::map<std::string, double> wide = Ticks(SvgPlot(
      {Group({Entry("Baseline", std::vector<double>(12, 1.0)), Entry("Dearer", std::vector<double>(12, 28.0))}, 1.0)}));
  EXPECT_TRUE(wide.contains("0"));
  EXPECT_FALSE(std::ranges::any_of(wide, [](const auto& tick) { return tick.first.starts_with("-"); }));
}

// Both files written whole; a file that cannot be written throws the message the user sees, and
// the files after it are not written.
TEST(ReportPageTest, WritesTheFilesAskedForOrThrowsWhy) {
  const TScratchFolder folder;
  const TReportPage page{
      "Edge cases", {Group({Entry("Baseline", {1.0, 1.0}), Entry("Dearer", {1.1, 1.2})})}, {}, {"a"}};
  WriteReportFiles({folder / "page.html", folder / "plot.svg"}, page);
  EXPECT_EQ(TScratchFolder::Read(folder / "page.html"), HtmlPage(page));
  EXPECT_EQ(TScratchFolder::Read(folder / "plot.svg"), SvgPlot(page.groups));

  const std::string missing = folder / "missing/page.html";
  try {
    WriteReportFiles({missing, folder / "second.svg"}, page);
    ADD_FAILURE() << "wrote " << missing;
  } catch (const TWorkbenchError& error) {
    EXPECT_EQ(error.what(), "cannot write " + missing + ": No such file or directory");
  }
  EXPECT_FALSE(fs::exists(folder / "second.svg"));
}

}  // namespace
