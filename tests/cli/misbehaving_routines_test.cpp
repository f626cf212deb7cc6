// End to end: loaded routines that leave the x87 unit changed, return 0, crash, end the process or
// never return. Each is reported as an error for its own run, with exit status 2, while the
// runs around it go on and print their lines as usual.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "cli_test_support.h"

namespace {

const std::string Wrong = WRONG_ROUNDING_PATH;

struct TMisbehaviour {
  std::string symbol;
  std::string width;
  std::string message;  // a regular expression for what follows "roundbench-cli: <symbol>: "
  // The same for a benchmark, when it differs: a timed run checks the control word after every
  // call and the rest of the unit after its sweeps, so values left behind overflow the stack.
  std::string benchmarkMessage = "";
};

const TMisbehaviour Misbehaviours[] = {
    {"RoundSingleLeavesValue", "single", "the routine left 1 value on the x87 register stack",
     "the routine left values on the x87 register stack until it overflowed"},
    {"RoundDoubleUnmasksAll", "double",
     "(Invalid floating point operation, and )?the routine changed the x87 control word from 0x1[37]72 to 0x1340"},
    {"RoundSingleCrashes", "single", "the routine crashed \\(SIGSEGV\\)"},
    {"RoundSingleAborts", "single", "the routine crashed \\(SIGABRT\\)"},
    {"RoundSingleExits", "single", "the routine ended the process \\(status 3\\)"},
    {"RoundSingleNeverReturns", "single", "the routine did not finish within 1 s"},
};

std::vector<std::string> Arguments(const std::string& command, const TMisbehaviour& m,
                                   const std::vector<std::string>& labels) {
  std::vector<std::string> arguments{command, "--time-limit", "1", "--load", Wrong + ":" + m.symbol + ":" + m.width};
  arguments.insert(arguments.end(), labels.begin(), labels.end());
  return arguments;
}

void ExpectOneError(const TProcessResult& run, const TMisbehaviour& m, bool benchmark = false) {
  const std::string message = benchmark && !m.benchmarkMessage.empty() ? m.benchmarkMessage : m.message;
  const std::regex error("roundbench-cli: " + m.symbol + ": " + message + "\n");
  std::smatch found;
  EXPECT_TRUE(std::regex_search(run.err, found, error)) << run.err;
  EXPECT_EQ(run.exitStatus, 2) << run.err;
}

// Before a built-in candidate: a "Failed" line and the error, never "Passed"; the candidate after
// it passes as ever.
TEST(CliMisbehavingRoutines, ValidateReportsEachAsAnErrorAndGoesOn) {
  for (const TMisbehaviour& m : Misbehaviours) {
    SCOPED_TRACE(m.symbol);
    const TProcessResult run = Cli(Arguments("validate", m, {m.symbol, "RoundSingleTern2"}));
    EXPECT_EQ(Lines(run.out), (std::vector<std::string>{m.symbol + "\tFailed", "RoundSingleTern2\tPassed"}));
    ExpectOneError(run, m);
  }
}

// A benchmark gives no figure for the stopped run; the reference run after it has its line.
TEST(CliMisbehavingRoutines, BenchmarkReportsEachAsAnErrorAndGoesOn) {
  std::vector<TMisbehaviour> cases(std::begin(Misbehaviours), std::end(Misbehaviours));
  cases.push_back({"RoundDoubleZero", "double", "Division by zero"});
  for (const TMisbehaviour& m : cases) {
    SCOPED_TRACE(m.symbol);
    const TProcessResult run = Cli(Arguments("benchmark", m, {m.symbol, "RoundSingleRTL"}));
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.out;
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("RoundSingleRTL\t-?[0-9]+"))) << lines[0];
    ExpectOneError(run, m, true);
  }
}

// Only tiny inputs make it misbehave: the geometric sweep's first values. The verbose lines say
// where the sweep stopped, and JSON carries the verdict and the error.
TEST(CliMisbehavingRoutines, AFaultOnSomeValuesOnlyIsNeverPassed) {
  const std::string load = Wrong + ":RoundExtendedLeavesValueWhenTiny:extended";
  const TProcessResult verbose = Cli({"validate", "--verbose", "--load", load});
  EXPECT_EQ(verbose.exitStatus, 2);
  EXPECT_EQ(Lines(verbose.out), (std::vector<std::string>{
                                    "RoundExtendedLeavesValueWhenTiny\tFailed",
                                    "  geometric sweep: 1 values tested; stopped at value 1 by a change of the x87 unit",
                                    "  integer sweep: not run (the geometric sweep failed)"}));
  EXPECT_EQ(verbose.err,
            "roundbench-cli: RoundExtendedLeavesValueWhenTiny: the routine left 1 value on the x87 register stack\n");

  const TProcessResult crash =
      Cli({"validate", "--json", "--load", load, "--load", Wrong + ":RoundSingleCrashes:single"});
  EXPECT_EQ(crash.exitStatus, 2);
  const json document = ParseJson(crash);
  EXPECT_EQ(document["passed"], false);
  ASSERT_EQ(document["results"].size(), 2u);
  EXPECT_EQ(document["results"][0]["verdict"], "Failed");
  EXPECT_EQ(document["results"][0]["geometric"]["unitChanged"], true);
  EXPECT_EQ(document["results"][0]["error"], "the routine left 1 value on the x87 register stack");
  EXPECT_EQ(document["results"][1]["reportLine"], "RoundSingleCrashes\tFailed");
  EXPECT_TRUE(document["results"][1]["geometric"].is_null());
  EXPECT_EQ(document["results"][1]["error"], "the routine crashed (SIGSEGV)");
}

// The exhaustive check runs a loaded routine in a child process too; the next routine is checked.
TEST(CliMisbehavingRoutines, TheExhaustiveCheckGoesOnAfterACrash) {
  const TProcessResult run = Cli({"validate", "--exhaustive", "--stride", "65537", "--load",
                                  Wrong + ":RoundSingleCrashes:single", "--load", Wrong + ":RoundSingleTruncating:single"});
  EXPECT_EQ(run.exitStatus, 2);
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 7u) << run.out;
  EXPECT_EQ(lines[0], "RoundSingleCrashes\tFailed");
  EXPECT_EQ(lines[1], "RoundSingleTruncating\tFailed");
  EXPECT_TRUE(lines[6].starts_with("  all four modes: 262144 values checked")) << lines[6];
  EXPECT_EQ(run.err, "roundbench-cli: RoundSingleCrashes: the routine crashed (SIGSEGV)\n");
}

// A routine that behaves runs in its child process with the same verdicts and counts as ever.
TEST(CliMisbehavingRoutines, AWellBehavedLoadedRoutineIsUnaffected) {
  const TProcessResult run =
      Cli({"benchmark", "--json", "--precision", "single", "--load", Wrong + ":RoundDoubleTruncating:double",
           "RoundDoubleTruncating"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const json document = ParseJson(run);
  ASSERT_EQ(document["results"].size(), 1u);
  EXPECT_EQ(document["results"][0]["steps"], 23915694);
  EXPECT_EQ(document["results"][0]["quotient"], -1);
  EXPECT_TRUE(document["results"][0]["error"].is_null());
}

}  // namespace
