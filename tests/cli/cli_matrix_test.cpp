// roundbench-cli's validation under all twelve precision and rounding combinations: about half
// a minute, so labelled slow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_test_support.h"
#include "core/control_word.h"
#include "harness/sweeps/validation.h"
#include "x87_fixture.h"

namespace {

// Runs the CLI's validate command over the whole matrix and checks its output twice, once as JSON
// and once as text. Both tests rebuild the expected sequence with nested loops, precision
// outermost and rounding inside it, so the order of the results is checked along with their
// content. The JSON test also sets the control word in its own process, to obtain a count that it
// does not hold as a constant.
class CliValidateMatrix : public X87Test {};

// Every candidate under all twelve combinations, with the values-tested oracles.
TEST_F(CliValidateMatrix, MatrixJsonCountsUnderAllTwelveCombinations) {
  const TProcessResult run = Cli({"validate", "--matrix", "--json"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const json document = ParseJson(run);
  EXPECT_EQ(document["passed"], true);
  const json& results = document["results"];
  // Fatal on a mismatch, since the loops below index all 84 entries without a bounds check.
  ASSERT_EQ(results.size(), 12u * 7u);
  const auto labels = SevenLabels();
  // Runs on across all three loops: double/down, third label, is entry (1*4+1)*7+2 = 37.
  std::size_t i = 0;
  struct Setting {
    std::string name;
    unsigned code;
  };
  const Setting precisions[] = {{"single", pcSingle}, {"double", pcDouble}, {"extended", pcExtended}};
  const Setting roundings[] = {{"nearest", rmNearest}, {"down", rmDown}, {"up", rmUp}, {"truncate", rmTruncate}};
  for (const auto& [precision, pc] : precisions) {
    for (const auto& [rounding, rc] : roundings) {
      // The Single geometric sweep's start is the harness's own choice: compare with its count.
      Apply(pc, rc);
      const std::uint64_t singleGeometric = Sweep(TSweepWidth::Single, TSweepKind::Geometric).valuesTested;
      std::uint64_t geometric = 1865188;
      // Single precision with directed rounding shifts the count by 802, fewer for up, more for
      // down and truncate; single/nearest keeps 1865188.
      if (pc == pcSingle && rc != rmNearest) geometric = rc == rmUp ? 1864386 : 1865990;
      for (const auto& label : labels) {
        const json& r = results[i++];
        SCOPED_TRACE(precision + "/" + rounding + " " + label);
        EXPECT_EQ(r["label"], label);
        EXPECT_EQ(r["precision"], precision);
        EXPECT_EQ(r["rounding"], rounding);
        EXPECT_EQ(r["reportLine"], label + "\tPassed");
        // The width is the routine's, not the combination's precision.
        EXPECT_EQ(r["geometric"]["valuesTested"], r["width"] == "single" ? singleGeometric : geometric);
        EXPECT_EQ(r["integers"]["valuesTested"], 10000000);
      }
    }
  }
}

TEST_F(CliValidateMatrix, MatrixLinesCarryTheCombinationBeforeTheReportLine) {
  const TProcessResult run = Cli({"validate", "--matrix", "RoundSingleTern2"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  std::vector<std::string> expected;
  for (const char* precision : {"single", "double", "extended"})
    for (const char* rounding : {"nearest", "down", "up", "truncate"})
      expected.push_back(std::string(precision) + "/" + rounding + "\tRoundSingleTern2\tPassed");
  EXPECT_EQ(Lines(run.out), expected);
}

}  // namespace
