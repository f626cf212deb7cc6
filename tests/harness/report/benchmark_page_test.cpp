// benchmark's page from a fixed record: the lines of the targets that ran and the rankings, the
// plots of the ratios and costs, the machine record; nothing of a target whose run failed.
#include <gtest/gtest.h>

#include <algorithm>

#include "harness/ranking/benchmark_views.h"
#include "harness/report/report_page.h"
#include "harness/timing_fixture.h"

namespace {

// Ten repetitions around `ns`, 1% apart, their figures 250 to 259 hundredths.
TBenchmarkRuns Repeated(const std::string& label, TSweepWidth width, bool reference, double ns) {
  TBenchmarkRuns target;
  target.label = label;
  target.width = width;
  target.reference = reference;
  for (int i = 0; i < 10; ++i) {
    const double perConversion = ns * (1 + 0.01 * (i % 5));
    target.runs.push_back({{250.0 + i, 7, 1000, false, std::nullopt}, perConversion});
    target.timings.Add(MeasuredCost(perConversion), perConversion);
  }
  return target;
}

// A Double reference with a candidate beside it, an Extended reference alone, a Single
// candidate whose run failed and one without its reference.
std::vector<TBenchmarkRuns> Targets() {
  std::vector<TBenchmarkRuns> targets{
      Repeated("RoundDoubleRTL", TSweepWidth::Double, true, 4), Repeated("Dear<er>", TSweepWidth::Double, false, 8),
      Repeated("RoundExtendedRTL", TSweepWidth::Extended, true, 5), Repeated("Broken", TSweepWidth::Single, false, 3),
      Repeated("Lone", TSweepWidth::Single, false, 6)};
  targets[1].clockSetBack = true;
  targets[3].runs.resize(2);
  targets[3].timings = {};
  targets[3].error = "Division by zero";
  return targets;
}

TBenchmarkPlan Plan(int repeat, bool timed) { return {{}, repeat, timed, {"double", "up"}, {}, 2}; }

TEST(BenchmarkPage, ShowsTheRecordsLinesPlotsAndMachine) {
  const TBenchmarkRecord record = BenchmarkRecordOf(Plan(10, true), Targets(), FixedRunContext());
  // The ratios of the one width whose reference ran beside a candidate, the sweep's first.
  ASSERT_EQ(record.ratios.size(), 2u);
  EXPECT_EQ(record.ratios[0].width, TSweepWidth::Double);
  EXPECT_EQ(record.ratios[0].measure, TRatioMeasure::Sweep);
  EXPECT_EQ(record.timedRuns.size(), 4u);

  const TReportPage page = BenchmarkPage(record);
  EXPECT_EQ(page.title, "roundbench-cli benchmark --repeat 10");
  // Each target's lines as benchmark prints them, then the rankings; nothing of Broken.
  std::vector<std::string> expected;
  for (std::size_t target : {0u, 1u, 2u, 4u})
    for (const std::string& line : BenchmarkTargetLines(record, target)) expected.push_back(line);
  for (const std::string& line : BenchmarkRankingLines(record)) expected.push_back(line);
  EXPECT_EQ(page.results, expected);
  ASSERT_GE(page.results.size(), 6u);
  EXPECT_EQ(page.results[0], "RoundDoubleRTL\t259\tns per conversion: min 4.000 median 4.080 max 4.160");
  EXPECT_TRUE(page.results[1].starts_with("  per conversion less the loop: ")) << page.results[1];
  EXPECT_TRUE(page.results[2].starts_with("  fixed argument 1234.5677: ")) << page.results[2];
  EXPECT_EQ(page.results[3], "Dear<er>\t259\tns per conversion: min 8.000 median 8.160 max 8.320");
  // One process's repetitions: an interval that says so, and what the run adds to the reference's step.
  EXPECT_EQ(
      page.results[4],
      "  whole sweep step: 1.942x the reference (1.941 to 1.943 within one process), +94.2% of its step (+94.1% to "
      "+94.3%), repetition by repetition");
  EXPECT_EQ(
      std::ranges::count_if(page.results, [](const std::string& line) { return line.starts_with("  whole sweep"); }),
      1);
  EXPECT_EQ(std::ranges::count(page.results, "  ranking: RoundDoubleRTL < Dear<er>"), 2);
  EXPECT_EQ(
      std::ranges::find_if(page.results, [](const std::string& line) { return line.find("Broken") != line.npos; }),
      page.results.end());

  // The two ratio views of Double, then the costs less the loop: Double's in its ranked order,
  // Extended's and Single's on their own.
  ASSERT_EQ(page.groups.size(), 5u);
  EXPECT_EQ(page.groups[0].markedValue, 1.0);
  EXPECT_EQ(page.groups[0].marks, (std::vector<std::string>{"<"}));
  EXPECT_FALSE(page.groups[2].markedValue);
  EXPECT_EQ(page.groups[4].entries.size(), 1u);
  EXPECT_EQ(page.groups[4].entries[0].label, "Lone");

  const std::string html = HtmlPage(page);
  EXPECT_NE(html.find("<title>roundbench-cli benchmark --repeat 10</title>"), std::string::npos);
  EXPECT_NE(html.find("<tr><td>CPU</td><td>Test CPU &lt;x86&gt;</td></tr>"), std::string::npos);
  EXPECT_NE(html.find("<tr><td>Pinned to</td><td>CPU 2</td></tr>"), std::string::npos);
  EXPECT_NE(html.find("\nDear&lt;er&gt;\t259\tns per conversion: min 8.000 median 8.160 max 8.320\n"),
            std::string::npos);
  EXPECT_EQ(html.find("Dear<er>"), std::string::npos);  // nothing of a label unescaped
  EXPECT_NE(html.find(SvgPlot(page.groups)), std::string::npos);
}

// The record's warnings: the machine's, derived from its context, then each target's.
TEST(BenchmarkPage, WarningsAreDataOfTheRecord) {
  TRunContext machine = FixedRunContext();
  machine.machine.governors = {{2, "powersave"}};
  machine.machine.invariantTsc = false;
  const TBenchmarkRecord record = BenchmarkRecordOf(Plan(10, true), Targets(), machine);
  EXPECT_EQ(record.targets[0].warnings, std::vector<std::string>{});
  const std::string clock = "Dear<er>: the clock was set back during the run; its figure is not the time it took";
  EXPECT_EQ(record.targets[1].warnings, std::vector<std::string>{clock});
  EXPECT_EQ(record.warnings,
            (std::vector<std::string>{"CPU frequency governor is not \"performance\": powersave on CPU 2",
                                      "the TSC is not invariant: its ticks need not follow the time", clock}));
  EXPECT_TRUE(BenchmarkRecordOf(Plan(10, true), Targets(), FixedRunContext()).warnings ==
              std::vector<std::string>{clock});

  const nlohmann::ordered_json json = BenchmarkJson(record);
  EXPECT_EQ(json["command"], "benchmark");
  EXPECT_EQ(json["cpu"], 2);
  EXPECT_EQ(json["precision"], "double");
  EXPECT_EQ(json["warnings"].size(), 3u);
  EXPECT_EQ(json["machine"]["cpuModel"], "Test CPU <x86>");
  EXPECT_EQ(json["results"][3]["error"], "Division by zero");
  EXPECT_TRUE(record.targets[3].Failed());
  EXPECT_TRUE(record.Failed());
  EXPECT_EQ(BenchmarkTargetErrorText(record, 3), "Broken: Division by zero");
  EXPECT_FALSE(record.targets[1].Failed());
  // A fault caught in a run keeps its figure and still fails the command.
  TBenchmarkRecord faulted = record;
  faulted.targets[1].fault = true;
  EXPECT_TRUE(faulted.targets[1].Failed());
  EXPECT_EQ(BenchmarkTargetErrorText(faulted, 1), "Dear<er>: Invalid floating point operation");
}

TEST(BenchmarkPage, UntimedRunsHaveNoRatiosPlotsOrText) {
  std::vector<TBenchmarkRuns> targets = Targets();
  for (TBenchmarkRuns& target : targets) target.timings = {};
  const TBenchmarkRecord record = BenchmarkRecordOf(Plan(1, false), targets, FixedRunContext());
  EXPECT_TRUE(record.ratios.empty());
  EXPECT_EQ(BenchmarkTargetLines(record, 1), std::vector<std::string>{"Dear<er>\t259"});
  const TReportPage page = BenchmarkPage(record);
  EXPECT_TRUE(page.groups.empty());
  EXPECT_TRUE(page.results.empty());
}

}  // namespace
