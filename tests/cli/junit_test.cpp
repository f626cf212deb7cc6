// --junit on validate (sweeps, --matrix, --cases, --cases-file, --exhaustive) and merge: a
// well-formed JUnit document (xmllint) with a test case per candidate and control word or mode,
// failures naming the first disagreement, errors for stopped runs, the unit's fault a case of its
// own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "cli_test_support.h"

namespace {

const std::string Wrong = WRONG_ROUNDING_PATH;

std::string Path(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / ("roundbench-junit-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

// The XPath expression's value in the document, by xmllint; the document must be well-formed.
std::string XPath(const std::string& file, const std::string& expression) {
  const TProcessResult run = RunProcess("/usr/bin/xmllint", {"--xpath", expression, file});
  EXPECT_EQ(run.exitStatus, 0) << file << ": " << run.err;
  return run.out.ends_with('\n') ? run.out.substr(0, run.out.size() - 1) : run.out;
}

struct TJUnitRun {
  std::vector<std::string> arguments;  // --junit FILE added
  int exitStatus;
  std::string tests, failures, errors;  // of the one suite
  std::string firstFailure;             // a part of the first failure's message, if any
};

TEST(CliJUnit, EveryKindOfRunWritesItsCases) {
  const std::string file = Path("cases.txt");
  ASSERT_EQ(Cli({"validate", "--cases", "edges", "--rounding", "up", "--write", file, "RoundDoubleIbis"}).exitStatus,
            0);
  const std::string flushing = Wrong + ":RoundDoubleFlushingSubnormals:double";
  const TJUnitRun runs[] = {
      {{"validate", "--load", Wrong + ":RoundSingleLeavesValue:single", "RoundSingleLeavesValue", "RoundDoubleIbis"},
       2,
       "2",
       "0",
       "1",
       ""},
      {{"validate", "--matrix", "RoundSingleTern2"}, 0, "12", "0", "0", ""},
      {{"validate", "--cases", "edges", "--matrix", "--load", flushing},
       1,
       "12",
       "6",
       "0",
       "edges: 1642 cases checked, 2 disagreed; the first at case "},
      {{"validate", "--cases-file", file, "--load", flushing},
       1,
       "1",
       "1",
       "0",
       "the first at line 5: 5e-324 (bits 0x0000000000000001), file 1"},
      {{"validate", "--exhaustive", "--stride", "65537", "--load", Wrong + ":RoundSingleTruncating:single"},
       1,
       "4",
       "3",
       "0",
       "disagreed; the first at"},
  };
  for (const TJUnitRun& expected : runs) {
    SCOPED_TRACE(expected.arguments[1]);
    const std::string junit = Path("junit.xml");
    std::filesystem::remove(junit);
    std::vector<std::string> arguments = expected.arguments;
    arguments.insert(arguments.end(), {"--junit", junit});
    const TProcessResult run = Cli(arguments);
    EXPECT_EQ(run.exitStatus, expected.exitStatus) << run.err;
    EXPECT_EQ(XPath(junit, "string(/testsuites/testsuite/@tests)"), expected.tests);
    EXPECT_EQ(XPath(junit, "string(/testsuites/testsuite/@failures)"), expected.failures);
    EXPECT_EQ(XPath(junit, "string(/testsuites/testsuite/@errors)"), expected.errors);
    EXPECT_EQ(XPath(junit, "count(//testcase)"), expected.tests);
    if (!expected.firstFailure.empty()) {
      EXPECT_NE(XPath(junit, "string((//failure)[1]/@message)").find(expected.firstFailure), std::string::npos);
    }
  }
  // An unwritable FILE is refused before the run.
  const TProcessResult refused = Cli({"validate", "--junit", Path("none/junit.xml"), "RoundSingleTern2"});
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_EQ(refused.out, "");
}

// A merged run's document: its cases, and the unit's fault of one shard as a failed case naming
// the machine it was found on.
TEST(CliJUnit, MergeWritesTheWholeRunsCases) {
  std::vector<std::string> parts;
  for (int k = 1; k <= 2; ++k) {
    json document = ParseJson(Cli({"validate", "--shard", std::to_string(k) + "/2", "--cases", "random", "--count",
                                   "1000", "--json", "RoundDoubleIbis", "RoundSingleTern2"}));
    if (k == 2) {
      json& result = document["results"][0];
      result["unitDisagreements"] = 1;
      result["firstUnitDisagreement"] = {{"case", 700},
                                         {"value", "2.5"},
                                         {"bits", "0x4004000000000000"},
                                         {"model", {{"result", 2}, {"invalid", false}}},
                                         {"unit", {{"result", 3}, {"invalid", false}}}};
    }
    parts.push_back(Path("part" + std::to_string(k) + ".json"));
    std::ofstream(parts.back()) << document.dump();
  }
  const std::string junit = Path("merged.xml");
  const TProcessResult merged = Cli({"merge", "--junit", junit, parts[0], parts[1]});
  EXPECT_EQ(merged.exitStatus, 3) << merged.err;
  EXPECT_EQ(XPath(junit, "count(//testcase)"), "3");
  EXPECT_EQ(XPath(junit, "string(//testcase[failure]/@name)"), "x87 unit (double) under extended/nearest");
  EXPECT_NE(XPath(junit, "string(//failure/@message)").find("the x87 unit of the machine of " + parts[1]),
            std::string::npos);
}

}  // namespace
