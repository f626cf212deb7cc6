// The case run's record in process: its JSON round trip and the merge of its shards.
#include "harness/cases/case_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/errors.h"
#include "harness/cases/case_merge.h"
#include "harness/cases/case_stream.h"
#include "harness/cases/case_views.h"
#include "harness/test_candidates.h"
#include "x87_fixture.h"

namespace {

TCaseRunRequest RandomRun(std::optional<TShard> shard, std::uint64_t seed = 4) {
  TCaseRunRequest request;
  request.settings = {"random", 3000, seed, shard, "", false};
  request.candidates = {{"TruncatingDouble", TRoundDoubleFunction(TruncatingDouble), std::nullopt},
                        {"NearestDouble", TRoundDoubleFunction(NearestDouble), std::nullopt}};
  request.controls = {{"double", "up"}, {"extended", "nearest"}};
  request.matrix = true;
  return request;
}

TCaseRunReport ThroughJson(const TCaseRunReport& report) {
  return CaseReportFromJson(nlohmann::json::parse(CaseReportJson(report).dump()));
}

TEST_F(X87Test, CaseShardsMergeThroughTheirJsonIntoTheWholeRun) {
  const TCaseRunReport whole = RunCases(RandomRun(std::nullopt));
  std::vector<TCasePart> parts;
  for (std::uint64_t k : {2, 3, 1}) parts.push_back({"part" + std::to_string(k), ThroughJson(RunCases(RandomRun(TShard{k, 3})))});
  const TCaseRunReport merged = MergeCaseRuns(parts);
  EXPECT_EQ(merged.settings.shard, std::nullopt);
  ASSERT_EQ(merged.entries.size(), 4u);
  for (std::size_t i = 0; i < whole.entries.size(); ++i) {
    SCOPED_TRACE(whole.entries[i].label + " under " + ControlColumn(whole.entries[i].control));
    const TCaseCheckResult& a = merged.entries[i].result;
    const TCaseCheckResult& b = whole.entries[i].result;
    EXPECT_EQ(a.checked, 3000u);
    EXPECT_EQ(a.checked, b.checked);
    EXPECT_EQ(a.disagreements, b.disagreements);
    ASSERT_EQ(a.first.has_value(), b.first.has_value());
    if (b.first) {
      EXPECT_EQ(a.first->index, b.first->index);
      EXPECT_EQ(a.first->operand, b.first->operand);
      EXPECT_EQ(a.first->actual.result, b.first->actual.result);
    }
    EXPECT_EQ(a.threads, b.threads);
    EXPECT_EQ(merged.entries[i].Passed(), whole.entries[i].Passed());
  }
  // Truncating under rounding up disagrees; rounding to nearest agrees under nearest.
  EXPECT_FALSE(merged.entries[0].Passed());
  EXPECT_TRUE(merged.entries[3].Passed());
}

TEST_F(X87Test, CaseJsonRoundTripKeepsEveryFigure) {
  TCaseRunReport report = RunCases(RandomRun(TShard{1, 1}));
  TCaseRunEntry& faulty = report.entries[1];
  faulty.result.unitDisagreements = 2;
  faulty.result.firstUnit = TCaseDisagreement{700, {0x4004000000000000, 0}, {2, false, false}, {3, false, false}};
  report.entries[2].error = "the routine crashed (SIGSEGV)";
  const TCaseRunReport read = ThroughJson(report);
  EXPECT_EQ(CaseReportJson(read), CaseReportJson(report));
  EXPECT_EQ(read.settings.shard, (TShard{1, 1}));
  EXPECT_EQ(read.entries[2].error, "the routine crashed (SIGSEGV)");
  EXPECT_FALSE(read.entries[1].result.UnitAgreed());
}

// A case file's run names its first disagreement by its line, and the JSON keeps it.
TEST_F(X87Test, CaseFileRunRoundTripKeepsTheLine) {
  const std::string path = std::filesystem::temp_directory_path() / ("roundbench-run-" + std::to_string(::getpid()));
  std::ofstream(path) << "# rounding up\n\n3F800000 0000000000000001 00\n3FF8000000000000 0000000000000002 01\n";
  TCaseFileInput input(path, false);
  TCaseRunRequest request = RandomRun(std::nullopt);
  request.settings = {"file", 0, 0, std::nullopt, path, true};
  request.controls = {{"extended", "up"}};
  request.candidates.resize(1);
  request.caseFile = &input;
  const TCaseRunReport read = ThroughJson(RunCases(request));
  std::filesystem::remove(path);
  ASSERT_TRUE(read.entries[0].result.first);
  EXPECT_EQ(read.entries[0].result.first->index, 4u);
  EXPECT_EQ(read.entries[0].result.checked, 1u);
  EXPECT_TRUE(read.settings.flagsAll);
  EXPECT_EQ(read.settings.file, path);
}

TEST_F(X87Test, MergedCaseRunKeepsTheLowestFirstsTheErrorAndTheMostThreads) {
  TCaseRunReport one = RunCases(RandomRun(TShard{1, 2})), two = RunCases(RandomRun(TShard{2, 2}));
  two.entries[3].result.unitDisagreements = 1;
  two.entries[3].result.firstUnit = TCaseDisagreement{2000, {0x4004000000000000, 0}, {2, false, false}, {3, false, false}};
  one.entries[3].result.unitDisagreements = 1;
  one.entries[3].result.firstUnit = TCaseDisagreement{10, {0x3FF8000000000000, 0}, {2, false, false}, {1, false, false}};
  two.entries[1].error = "the routine did not finish within 600 s";
  one.entries[0].result.threads = 3;
  two.entries[0].result.threads = 5;
  const TCaseRunReport merged = MergeCaseRuns({{"two", two}, {"one", one}});
  EXPECT_EQ(merged.entries[3].result.unitDisagreements, 2u);
  EXPECT_EQ(merged.entries[3].result.firstUnit->index, 10u);
  EXPECT_EQ(merged.entries[1].error, "the routine did not finish within 600 s");
  EXPECT_FALSE(merged.entries[1].Passed());
  EXPECT_EQ(merged.entries[0].result.threads, 5u);
}

TEST_F(X87Test, PartsOfDifferentCaseRunsAreRefused) {
  const TCaseRunReport one = RunCases(RandomRun(TShard{1, 2}));
  const auto refused = [&](const TCaseRunReport& other, const std::string& message) {
    try {
      MergeCaseRuns({{"one.json", one}, {"other.json", other}});
    } catch (const TWorkbenchError& error) {
      return std::string(error.what()).find(message) != std::string::npos;
    }
    return false;
  };
  EXPECT_TRUE(refused(RunCases(RandomRun(TShard{2, 2}, 5)), "other.json: a shard of another run than one.json"));
  TCaseRunReport renamed = RunCases(RandomRun(TShard{2, 2}));
  renamed.entries[1].label = "Other";
  EXPECT_TRUE(refused(renamed, "other.json: its runs differ from those of one.json"));
  EXPECT_TRUE(refused(one, "other.json: shard 1 is given twice"));
  EXPECT_TRUE(refused(RunCases(RandomRun(TShard{2, 3})), "other.json: a shard of 3 parts, one.json one of 2"));
  EXPECT_TRUE(refused(RunCases(RandomRun(std::nullopt)), "other.json: not the JSON of a shard of a run"));
  EXPECT_THROW(MergeCaseRuns({{"one.json", one}}), TWorkbenchError);  // shard 2 of 2 missing
  EXPECT_THROW(CaseReportFromJson(nlohmann::json{{"command", "rank"}}), TWorkbenchError);
  nlohmann::ordered_json bad = CaseReportJson(one);
  bad["results"][0]["width"] = "quad";
  EXPECT_THROW(CaseReportFromJson(nlohmann::json::parse(bad.dump())), TWorkbenchError);
}

}  // namespace
