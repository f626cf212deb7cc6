// rank's record from given measurements: its rankings, its text and its page.
#include <gtest/gtest.h>

#include "harness/machine/machine_load.h"
#include "harness/ranking/rank_views.h"
#include "harness/report/report_page.h"
#include "harness/timing/ranked_run.h"
#include "harness/timing_fixture.h"

namespace {

// Ten trials around `ns`, 1% apart.
TRankedRun Measured(const std::string& label, TSweepWidth width, double ns, std::size_t trials = 10) {
  TRankedRun run{label, width, false, {}};
  for (std::size_t i = 0; i < trials; ++i) run.timings.Add(MeasuredCost(ns * (1 + 0.01 * static_cast<double>(i % 5))));
  return run;
}

// Ten rounds of the Double reference at 4 ns and `dear` at 8 ns in two worker processes.
TRankTrials DoubleTrials(const std::string& dear) {
  TRankTrials trials;
  trials.runs = {Measured("RoundDoubleRTL", TSweepWidth::Double, 4), Measured(dear, TSweepWidth::Double, 8)};
  trials.runs[0].reference = true;
  trials.steps = {{TSweepWidth::Double, 40000}};
  trials.rounds = 10;
  trials.processes = 2;
  return trials;
}

// rank's record: its text and its page, from fixed trials and a fixed machine record.
TEST(Ranking, RankRecordGivesItsLinesAndItsPage) {
  TRankTrials trials = DoubleTrials("Dear<er>");
  trials.elapsed = 1.25;
  trials.processCpus = {7, 3};
  const TRankRecord record = RankRecordOf({"double", "up"}, FixedRunContext(), trials);
  // The reference is the baseline of its width: the sweep's ratios, then the fixed argument's.
  ASSERT_EQ(record.rankings.size(), 2u);
  EXPECT_EQ(record.rankings[0].measure, TRatioMeasure::Sweep);
  EXPECT_EQ(record.rankings[1].measure, TRatioMeasure::FixedArgument);
  EXPECT_EQ(record.rankings[0].baseline, 0u);

  const std::vector<std::string> lines = RankLines(record);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0],
            "rank: 10 rounds in 1.2 s under double/up, trials of about 1 ms (steps: double 40000), in 2 worker "
            "processes on CPUs 3,7");
  EXPECT_EQ(lines[1],
            "Double, cost of a stretch of the sweep relative to RoundDoubleRTL (the reference) in the same round:");
  EXPECT_TRUE(lines[2].starts_with("  RoundDoubleRTL\t1.000x, the baseline; sweep step median ")) << lines[2];
  EXPECT_TRUE(lines[3].starts_with("  Dear<er>\t1.")) << lines[3];
  EXPECT_EQ(lines[4], "  ranking: RoundDoubleRTL < Dear<er>");

  const TReportPage page = RankPage(record);
  EXPECT_EQ(page.results, lines);
  // The two ratio views, then the cost less the loop.
  ASSERT_EQ(page.groups.size(), 3u);
  EXPECT_EQ(page.groups[0].marks, (std::vector<std::string>{"<"}));
  EXPECT_EQ(page.groups[0].markedValue, 1.0);
  EXPECT_FALSE(page.groups[2].markedValue);
  const std::string html = HtmlPage(page);
  EXPECT_NE(html.find("<title>roundbench-cli rank</title>"), std::string::npos);
  EXPECT_NE(html.find("<tr><td>CPU</td><td>Test CPU &lt;x86&gt;</td></tr>"), std::string::npos);
  EXPECT_NE(html.find("<tr><td>Pinned to</td><td>CPU 2</td></tr>"), std::string::npos);
  EXPECT_NE(html.find("<tr><td>TSC</td><td>3.000 GHz</td></tr>"), std::string::npos);
  EXPECT_NE(html.find("<tr><td>x87 control word</td><td>0x037F</td></tr>"), std::string::npos);
  EXPECT_NE(html.find("  ranking: RoundDoubleRTL &lt; Dear&lt;er&gt;\n"), std::string::npos);
  EXPECT_NE(html.find("&lt; significantly cheaper"), std::string::npos);
  EXPECT_EQ(html.find("Dear<er>"), std::string::npos);  // nothing of a label unescaped
  EXPECT_NE(html.find(SvgPlot(page.groups)), std::string::npos);
}

// Rounds of two processes that agree (exactly on the fixed argument, within 0.1% on the sweep,
// whose steps hold the loop's ticks too): each measure's interval holds its own drift between
// reruns, and the fixed argument's, which meets states a run cannot sample, is the wider.
TEST(Ranking, EachMeasureHoldsItsOwnDriftBetweenReruns) {
  TRankTrials trials = DoubleTrials("Dear");
  trials.roundProcess = {{TSweepWidth::Double, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1}}};
  const TRankRecord record = RankRecordOf({"double", "up"}, FixedRunContext(), trials);
  ASSERT_EQ(record.rankings.size(), 2u);
  for (const TWidthRatios& ratios : record.rankings) {
    const TRatioEstimate& dear = ratios.ranking.estimates[1];
    ASSERT_TRUE(dear.interval);
    EXPECT_EQ(dear.processes, 2u);
    EXPECT_GE(dear.interval->high / dear.median, 1 + RerunDrift(ratios.measure) - 1e-12);
  }
  EXPECT_NEAR(record.rankings[1].ranking.estimates[1].interval->high / 2, 1 + RerunDrift(TRatioMeasure::FixedArgument),
              1e-8);
  const TRatioEstimate& sweep = record.rankings[0].ranking.estimates[1];
  EXPECT_LT(sweep.interval->high / sweep.median, 1 + RerunDrift(TRatioMeasure::FixedArgument));
  for (const std::string& line : RankLines(record)) EXPECT_EQ(line.find("apart"), std::string::npos) << line;

  // One process's rounds of Dear 8% dearer (a state of that process): the lines say how far
  // apart the processes were, beside the wider interval.
  trials.runs[1] = {"Dear", TSweepWidth::Double, false, {}};
  for (std::size_t i = 0; i < 10; ++i)
    trials.runs[1].timings.Add(MeasuredCost(8 * (i >= 5 ? 1.08 : 1.0) * (1 + 0.01 * static_cast<double>(i % 5))));
  const TRankRecord states = RankRecordOf({"double", "up"}, FixedRunContext(), trials);
  const TRatioEstimate& fixed = states.rankings[1].ranking.estimates[1];
  EXPECT_NEAR(fixed.processSpread, 0.08, 1e-3);
  const std::vector<std::string> lines = RankLines(states);
  const auto said =
      std::ranges::count_if(lines, [](const std::string& line) { return line.find("% apart)") != std::string::npos; });
  EXPECT_EQ(said, 4) << ::testing::PrintToString(lines);  // each measure's line of Dear and of its step
  EXPECT_NE(lines[8].find("; its processes 8.0% apart)"), std::string::npos) << lines[8];
}

// The rounds left out for a preemption are a line of the text; preempted rounds ranked all the
// same, as too few ran clean, a warning of the record naming its width.
TEST(Ranking, PreemptedRoundsGiveTheirLineAndWarning) {
  TRankTrials trials;
  trials.runs = {Measured("RoundDoubleRTL", TSweepWidth::Double, 4),
                 Measured("RoundSingleRTL", TSweepWidth::Single, 4)};
  trials.runs[0].reference = trials.runs[1].reference = true;
  trials.steps = {{TSweepWidth::Double, 40000}, {TSweepWidth::Single, 40000}};
  trials.rounds = 30;
  trials.leftOut = {{TSweepWidth::Double, 3}};
  trials.keptPreempted = {{TSweepWidth::Single, 7}};
  TRunContext machine = FixedRunContext();
  machine.machine.governors = {{2, std::nullopt}};
  const TRankRecord record = RankRecordOf({"double", "up"}, machine, trials);
  // The machine's warning, derived from its record, first.
  ASSERT_EQ(record.warnings.size(), 2u);
  EXPECT_EQ(record.warnings[0],
            "CPU frequency governor is not \"performance\": unknown on CPU 2 (no cpufreq/scaling_governor)");
  EXPECT_TRUE(record.warnings[1].starts_with("single: 7 of the rounds ranked had a preempted trial"))
      << record.warnings[1];
  const nlohmann::ordered_json json = RankJson(record);
  EXPECT_EQ(json["command"], "rank");
  EXPECT_EQ(json["warnings"], nlohmann::ordered_json(record.warnings));
  EXPECT_EQ(json["roundsLeftOut"], (nlohmann::ordered_json{{"double", 3}}));
  EXPECT_EQ(json["cpu"], 2);
  EXPECT_EQ(json["results"].size(), 2u);
  EXPECT_EQ(json["results"][1]["trialSteps"], 40000);
  const std::vector<std::string> lines = RankLines(record);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "rank: rounds left out because a trial was preempted (another process took the CPU): double 3");
  EXPECT_TRUE(json["otherCpusBusy"].is_null());

  // The other CPUs busy while the trials ran: a warning from half of their time on, and the
  // share in the JSON either way.
  for (const double busy : {0.2, 0.5, 0.83}) {
    trials.otherCpusBusy = busy;
    const TRankRecord loaded = RankRecordOf({"double", "up"}, machine, trials);
    EXPECT_EQ(RankJson(loaded)["otherCpusBusy"], busy);
    const bool warned = std::ranges::any_of(loaded.warnings, [](const std::string& warning) {
      return warning.starts_with("the other CPUs were ") &&
             warning.find("% busy while the trials ran") != std::string::npos;
    });
    EXPECT_EQ(warned, busy >= BusyMachineShare) << busy;
  }
  trials.otherCpusBusy = 0.83;
  EXPECT_TRUE(
      RankRecordOf({"double", "up"}, machine, trials).warnings.back().starts_with("the other CPUs were 83% busy"));
}

}  // namespace
