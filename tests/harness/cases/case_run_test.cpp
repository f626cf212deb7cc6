// The case run's record in process: its JSON round trip and the merge of its shards.
#include "harness/cases/case_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "core/errors.h"
#include "harness/cases/case_merge.h"
#include "harness/cases/case_stream.h"
#include "harness/cases/case_views.h"
#include "harness/test_candidates.h"
#include "scratch_folder.h"
#include "x87_fixture.h"

namespace {

// Checks that shards of a case run, carried as JSON, add up to what the undivided run reports. One
// request serves the tests: 3000 random cases, two routines and two control settings, which give
// four entries per report. RunCases turns it into a report, some tests then edit entries by hand
// to get states a healthy run does not produce, and MergeCaseRuns joins the parts or throws. The
// tests address entries by position, so the order of candidates and controls matters: entry 0 is
// TruncatingDouble under double/up, entry 3 NearestDouble under extended/nearest.
TCaseRunRequest RandomRun(std::optional<TShard> shard, std::uint64_t seed = 4) {
  TCaseRunRequest request;
  request.settings = {"random", 3000, seed, shard, "", false};
  request.candidates = {{"TruncatingDouble", TRoundDoubleFunction(TruncatingDouble), std::nullopt},
                        {"NearestDouble", TRoundDoubleFunction(NearestDouble), std::nullopt}};
  request.controls = {{"double", "up"}, {"extended", "nearest"}};
  request.matrix = true;
  return request;
}

// Goes through text, not just through a JSON object, so numbers and strings are printed and parsed
// as they would be for a part kept in a file.
TCaseRunReport ThroughJson(const TCaseRunReport& report) {
  return CaseReportFromJson(nlohmann::json::parse(CaseReportJson(report).dump()));
}

TEST_F(X87Test, CaseShardsMergeThroughTheirJsonIntoTheWholeRun) {
  const TCaseRunReport whole = RunCases(RandomRun(std::nullopt));
  std::vector<TCasePart> parts;
  // The parts are handed over as 2, 3, 1, so the merge cannot rely on the order in which it is
  // given them. Each shard holds 1000 of the 3000 cases.
  for (std::uint64_t k : {2, 3, 1})
    parts.push_back({"part" + std::to_string(k), ThroughJson(RunCases(RandomRun(TShard{k, 3})))});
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
      // The index counts from the start of the whole run, not of the shard, which is why it can be
      // compared directly.
      EXPECT_EQ(a.first->index, b.first->index);
      EXPECT_EQ(a.first->operand, b.first->operand);
      EXPECT_EQ(a.first->actual.result, b.first->actual.result);
    }
    // Merging takes the largest thread count of the parts, not their sum, so three shards still
    // show the figure of one run.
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
  // Filled in by hand so that the optional fields have something to lose on the way. The operand
  // is 2.5, a tie that rounds to 2 under nearest-even, against an actual 3.
  faulty.result.firstUnit = TCaseDisagreement{700, {0x4004000000000000, 0}, {2, false, false}, {3, false, false}};
  report.entries[2].error = "the routine crashed (SIGSEGV)";
  const TCaseRunReport read = ThroughJson(report);
  // Equal JSON shows that the reader keeps what the writer wrote; a field the writer left out
  // would be missing on both sides, so the checks below look at the report itself.
  EXPECT_EQ(CaseReportJson(read), CaseReportJson(report));
  EXPECT_EQ(read.settings.shard, (TShard{1, 1}));
  EXPECT_EQ(read.entries[2].error, "the routine crashed (SIGSEGV)");
  EXPECT_FALSE(read.entries[1].result.UnitAgreed());
}

// A case file's run names its first disagreement by its line, and the JSON keeps it.
TEST_F(X87Test, CaseFileRunRoundTripKeepsTheLine) {
  const TScratchFolder scratch;
  const std::string path =
      scratch.Put("up.txt", "# rounding up\n\n3F800000 0000000000000001 00\n3FF8000000000000 0000000000000002 01\n");
  TCaseFileInput input(path, false);
  TCaseRunRequest request = RandomRun(std::nullopt);
  request.settings = {"file", 0, 0, std::nullopt, path, true};
  request.controls = {{"extended", "up"}};
  request.candidates.resize(1);
  request.caseFile = &input;
  const TCaseRunReport read = ThroughJson(RunCases(request));
  ASSERT_TRUE(read.entries[0].result.first);
  EXPECT_EQ(read.entries[0].result.first->index, 4u);
  EXPECT_EQ(read.entries[0].result.checked, 1u);
  EXPECT_TRUE(read.settings.flagsAll);
  EXPECT_EQ(read.settings.file, path);
}

TEST_F(X87Test, MergedCaseRunKeepsTheLowestFirstsTheErrorAndTheMostThreads) {
  TCaseRunReport one = RunCases(RandomRun(TShard{1, 2})), two = RunCases(RandomRun(TShard{2, 2}));
  two.entries[3].result.unitDisagreements = 1;
  // Shard 2 of 2 holds the cases from 1500, so its first is 2000, while shard 1 has 10. The merge
  // gets shard 2 first and must still choose 10, and the two counts of 1 add up to 2.
  two.entries[3].result.firstUnit =
      TCaseDisagreement{2000, {0x4004000000000000, 0}, {2, false, false}, {3, false, false}};
  one.entries[3].result.unitDisagreements = 1;
  one.entries[3].result.firstUnit =
      TCaseDisagreement{10, {0x3FF8000000000000, 0}, {2, false, false}, {1, false, false}};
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

// A part whose numbers its shard cannot hold, edited or damaged, is refused before anything is
// added up: each such part's document, its message.
TEST_F(X87Test, PartsWithNumbersTheirShardCannotHoldAreRefused) {
  const nlohmann::ordered_json one = CaseReportJson(RunCases(RandomRun(TShard{1, 2})));
  const nlohmann::ordered_json two = CaseReportJson(RunCases(RandomRun(TShard{2, 2})));
  struct TDamage {
    std::function<void(nlohmann::ordered_json&)> edit;
    std::string message;
  };
  // Shard 2 of 2 holds 1500 cases, from 1500 on. So 1 case checked is too few, 5000 disagreements
  // are too many, and case 10 belongs to the other shard.
  const TDamage damages[] = {
      {[](auto& d) { d["results"][3]["checked"] = 1; },
       "two.json: NearestDouble under extended/nearest has 1 case checked, but its shard 2/2 holds cases 1500 to 3000"},
      {[](auto& d) { d["results"][3]["checked"] = -5; }, "\"checked\" is -5, not a whole number from 0"},
      {[](auto& d) { d["results"][3]["checked"] = 1e30; }, "\"checked\" is 1e+30, not a whole number from 0"},
      {[](auto& d) { d["results"][3]["disagreements"] = 2.5; }, "\"disagreements\" is 2.5, not a whole number"},
      {[](auto& d) { d["results"][0]["threads"] = -1; }, "\"threads\" is -1, not a whole number"},
      {[](auto& d) { d["shard"]["index"] = 0; }, "two.json: shard 0 of 2 is none of 1 to 2"},
      {[](auto& d) { d["shard"]["index"] = 3; }, "two.json: shard 3 of 2 is none of 1 to 2"},
      {[](auto& d) { d["results"][0]["firstDisagreement"]["case"] = 10; },
       "two.json: TruncatingDouble under double/up names case 10 (its first disagreement)"},
      {[](auto& d) { d["results"][3]["disagreements"] = 5000; }, "has more disagreements than cases checked"},
  };
  for (const TDamage& damage : damages) {
    SCOPED_TRACE(damage.message);
    nlohmann::ordered_json damaged = two;
    damage.edit(damaged);
    try {
      // Reading and merging both stand inside the try, since a row may be refused at either step.
      // Messages that start with two.json come from the merge, as the JSON reader is not given the
      // part's name.
      MergeCaseRuns({{"one.json", CaseReportFromJson(nlohmann::json::parse(one.dump()))},
                     {"two.json", CaseReportFromJson(nlohmann::json::parse(damaged.dump()))}});
      ADD_FAILURE() << "merged";
    } catch (const TWorkbenchError& error) {
      EXPECT_NE(std::string(error.what()).find(damage.message), std::string::npos) << error.what();
    }
  }
  // The missing shards by their numbers.
  std::vector<TCasePart> three;
  for (std::uint64_t k : {1, 3, 4}) three.push_back({std::to_string(k), RunCases(RandomRun(TShard{k, 5}))});
  try {
    MergeCaseRuns(three);
    ADD_FAILURE() << "merged";
  } catch (const TWorkbenchError& error) {
    EXPECT_EQ(std::string(error.what()), "shards missing: 2, 5 (3 of 5 parts given)");
  }
}

// A run stopped by a change of the unit in one shard counts, merged, what the whole run would
// have: the shards before the stop whole, the stopping one to its stop, none after it.
TEST_F(X87Test, AMergedStoppedRunCountsTheCasesBeforeItsFirstStop) {
  TCaseRunReport one = RunCases(RandomRun(TShard{1, 3})), two = RunCases(RandomRun(TShard{2, 3})),
                 three = RunCases(RandomRun(TShard{3, 3}));
  // NearestDouble under extended/nearest: stopped at case 1700 of shard 2 (1000 to 2000), and
  // at 2500 of shard 3, where the whole run would never have come.
  const auto stop = [](TCaseRunEntry& e, std::uint64_t at, std::uint64_t checked) {
    e.result.unitChange = TCaseUnitChange{at, {0x3FF0000000000ABC, 0}, {}};
    e.result.checked = checked;
    e.error = "the routine left 1 value on the x87 register stack";
  };
  stop(two.entries[3], 1700, 700);
  stop(three.entries[3], 2500, 500);
  const TCaseRunReport merged = MergeCaseRuns({{"3", three}, {"1", one}, {"2", two}});
  // Shard 1 gives its full 1000 and shard 2 the 700 before its stop; the 500 of shard 3 are left
  // out, though that part is given first.
  EXPECT_EQ(merged.entries[3].result.checked, 1700u);
  EXPECT_EQ(merged.entries[3].result.unitChange->index, 1700u);
  EXPECT_EQ(merged.entries[2].result.checked, 3000u) << "the other entries are whole";
}

TEST_F(X87Test, PartsOfDifferentCaseRunsAreRefused) {
  const TCaseRunReport one = RunCases(RandomRun(TShard{1, 2}));
  // False both when the merge succeeds and when it fails with another message, so a refusal for
  // the wrong reason does not pass.
  const auto refused = [&](const TCaseRunReport& other, const std::string& message) {
    try {
      MergeCaseRuns({{"one.json", one}, {"other.json", other}});
    } catch (const TWorkbenchError& error) {
      return std::string(error.what()).find(message) != std::string::npos;
    }
    return false;
  };
  // The shards fit together, 1 and 2 of 2, but the seed is 5 instead of 4, so their cases come
  // from different runs.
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
