// The exhaustive run's record: its JSON round trip and the merge of its shards, in process.
#include "harness/exhaustive/exhaustive_run.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "harness/cases/case_views.h"
#include "harness/exhaustive/exhaustive_views.h"
#include "harness/test_candidates.h"
#include "x87_fixture.h"

namespace {

// About 65 thousand patterns per mode: a run takes milliseconds.
constexpr std::uint64_t Stride = 65537;

TRoutine Truncating() { return {"TruncatingSingle", TRoundSingleFunction(TruncatingSingle), std::nullopt}; }
TRoutine Nearest() { return {"NearestSingle", TRoundSingleFunction(NearestSingle), std::nullopt}; }

TExhaustiveRun RunOf(std::optional<TShard> shard) { return RunExhaustive({{Truncating(), Nearest()}, Stride, shard}); }

// What a whole run and the merge of its shards must agree on: everything but the times.
void ExpectSameFigures(const TExhaustiveRun& merged, const TExhaustiveRun& whole) {
  EXPECT_EQ(merged.shard, std::nullopt);
  EXPECT_EQ(merged.patternsPerMode, whole.patternsPerMode);
  EXPECT_EQ(merged.threads, whole.threads);
  ASSERT_EQ(merged.entries.size(), whole.entries.size());
  for (std::size_t i = 0; i < whole.entries.size(); ++i) {
    const TExhaustiveSingleResult& a = *merged.entries[i].result;
    const TExhaustiveSingleResult& b = *whole.entries[i].result;
    EXPECT_EQ(a.Checked(), b.Checked()) << i;
    for (std::size_t m = 0; m < 4; ++m) {
      EXPECT_EQ(a.modes[m].checked, b.modes[m].checked);
      EXPECT_EQ(a.modes[m].disagreements, b.modes[m].disagreements);
      ASSERT_EQ(a.modes[m].first.has_value(), b.modes[m].first.has_value());
      if (b.modes[m].first) {
        EXPECT_EQ(a.modes[m].first->pattern, b.modes[m].first->pattern);
      }
    }
  }
  EXPECT_EQ(merged.Passed(), whole.Passed());
}

TEST_F(X87Test, ExhaustiveShardsMergeThroughTheirJsonIntoTheWholeRun) {
  const TExhaustiveRun whole = RunOf(std::nullopt);
  ASSERT_FALSE(whole.Passed());  // the truncating one disagrees under three modes
  std::vector<TExhaustivePart> parts;
  for (std::uint64_t k = 3; k >= 1; --k)
    parts.push_back({"part" + std::to_string(k), ExhaustiveRunFromJson(ExhaustiveRunJson(RunOf(TShard{k, 3})))});
  ExpectSameFigures(MergeExhaustiveRuns(parts), whole);
}

// The run covers Single patterns only: a routine of another width is refused, naming it, before
// any routine runs (not a bad variant access half-way through).
TEST(ExhaustiveRun, ARoutineOfAnotherWidthIsRefused) {
  const TRoutine doubled{"NearestDouble", TRoundDoubleFunction(NearestDouble), std::nullopt};
  try {
    RunExhaustive({{Nearest(), doubled}, Stride, std::nullopt});
    ADD_FAILURE() << "no refusal";
  } catch (const TWorkbenchError& error) {
    EXPECT_STREQ(error.what(), "NearestDouble: an exhaustive run takes routines of Single values only");
  }
}

// A run of one shard of one part (--shard 1/1) says so in its JSON, and merges by itself.
TEST_F(X87Test, AOneShardRunKeepsItsShardAndMerges) {
  const TExhaustiveRun run = ExhaustiveRunFromJson(ExhaustiveRunJson(RunOf(TShard{1, 1})));
  ASSERT_EQ(run.shard, (TShard{1, 1}));
  ExpectSameFigures(MergeExhaustiveRuns({{"only", run}}), RunOf(std::nullopt));
}

// A shard in which a routine's check gave no result (its child process crashed) holds an entry
// with the error and no figures: it round-trips, and the merged run has the error.
TEST_F(X87Test, AShardWithAnErrorEntryMergesIntoARunWithThatError) {
  TExhaustiveRun crashed = RunOf(TShard{2, 2});
  crashed.entries[0].result.reset();
  crashed.entries[0].error = "the routine crashed (SIGSEGV)";
  const TExhaustiveRun read = ExhaustiveRunFromJson(ExhaustiveRunJson(crashed));
  EXPECT_EQ(read.entries[0].error, crashed.entries[0].error);
  EXPECT_FALSE(read.entries[0].result);
  EXPECT_TRUE(read.Failed());
  for (const auto& order : {std::vector<TExhaustiveRun>{RunOf(TShard{1, 2}), read},
                            std::vector<TExhaustiveRun>{read, RunOf(TShard{1, 2})}}) {
    const TExhaustiveRun merged = MergeExhaustiveRuns({{"a", order[0]}, {"b", order[1]}});
    EXPECT_EQ(merged.entries[0].error, "the routine crashed (SIGSEGV)");
    EXPECT_FALSE(merged.entries[0].result);
    EXPECT_TRUE(merged.Failed());
    EXPECT_TRUE(merged.entries[1].result);
  }
}

TEST_F(X87Test, ExhaustiveJsonRoundTripKeepsEveryFigure) {
  TExhaustiveRun run = RunOf(TShard{2, 5});
  // A unit fault as a faulty machine would report it.
  run.entries[1].result->modes[2].unitFaults = 3;
  run.entries[1].result->modes[2].firstUnitFault = TUnitFault{0x40200000, 3, false, {2, false, true}};
  const TExhaustiveRun read = ExhaustiveRunFromJson(ExhaustiveRunJson(run));
  EXPECT_EQ(ExhaustiveRunJson(read), ExhaustiveRunJson(run));
  EXPECT_TRUE(read.UnitFaulty());
  EXPECT_NE(ExhaustiveRunJson(read)["results"][1]["modes"][2]["firstUnitFault"]["message"].get<std::string>().find(
                "3 values disagreed with the model"),
            std::string::npos);
}

TEST_F(X87Test, PartsOfDifferentRunsAreRefused) {
  TExhaustiveRun other = RunOf(TShard{2, 2});
  other.stride = 3;
  EXPECT_THROW(MergeExhaustiveRuns({{"a", RunOf(TShard{1, 2})}, {"b", other}}), TWorkbenchError);
  TExhaustiveRun renamed = RunOf(TShard{2, 2});
  renamed.entries[0].label = "Other";
  EXPECT_THROW(MergeExhaustiveRuns({{"a", RunOf(TShard{1, 2})}, {"b", renamed}}), TWorkbenchError);
  EXPECT_THROW(MergeExhaustiveRuns({{"a", RunOf(TShard{1, 2})}, {"b", RunOf(TShard{1, 2})}}), TWorkbenchError);
  EXPECT_THROW(MergeExhaustiveRuns({{"a", RunOf(std::nullopt)}}), TWorkbenchError);
  EXPECT_THROW(ExhaustiveRunFromJson(nlohmann::json{{"command", "validate"}, {"exhaustive", true}}), TWorkbenchError);
  nlohmann::ordered_json bad = ExhaustiveRunJson(RunOf(std::nullopt));
  bad["results"][0]["modes"][0]["firstDisagreement"] = {
      {"bits", "0xZZ"}, {"reference", 1}, {"candidate", 2}, {"referenceInvalid", false}, {"candidateInvalid", false}};
  EXPECT_THROW(ExhaustiveRunFromJson(nlohmann::json::parse(bad.dump())), TWorkbenchError);
}

}  // namespace

namespace {

// A rate in the unit that reads: an emulated unit's few thousand values a second are not
// "0.0 million".
TEST(ExhaustiveViews, RatesInMillionsThousandsOrUnits) {
  const std::pair<double, const char*> rates[] = {
      {8.3e6, "1.50 s, 8.3 million values/s"},
      {1e6, "1.50 s, 1.0 million values/s"},
      {42000, "1.50 s, 42.0 thousand values/s"},
      {1000, "1.50 s, 1.0 thousand values/s"},
      {999, "1.50 s, 999 values/s"},
      {0, "1.50 s, 0 values/s"},
  };
  for (const auto& [rate, text] : rates) EXPECT_EQ(ExhaustiveRateText(1.5, rate), text);
}

// One value, one case: no plural.
TEST(ExhaustiveViews, OneValueIsSingular) {
  TExhaustiveModeResult mode;
  mode.checked = 1;
  EXPECT_TRUE(ExhaustiveModeText(mode).starts_with("nearest: 1 value checked, all agreed")) << ExhaustiveModeText(mode);
  TCaseRunEntry entry{"X", TSweepWidth::Double, {"extended", "nearest"}, {}, {}, {}};
  entry.result.checked = 1;
  EXPECT_EQ(CaseDetailText({"edges", 0, 0, std::nullopt, {}, false}, entry), "edges: 1 case checked, all agreed");
}

}  // namespace
