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
  // The same for a benchmark and a ranking, when it differs: a timed run checks the control word
  // after every call and the rest of the unit after its sweeps (a ranking's trial after it), so
  // values left behind overflow the stack.
  std::string benchmarkMessage = "";
  // The same for a case run, when it differs: it runs with every exception masked.
  std::string casesMessage = "";
};

const TMisbehaviour Misbehaviours[] = {
    {"RoundSingleLeavesValue", "single", "the routine left 1 value on the x87 register stack",
     "the routine left values on the x87 register stack until it overflowed"},
    {"RoundDoubleUnmasksAll", "double",
     "(Invalid floating point operation, and )?the routine changed the x87 control word from 0x1[37]72 to 0x1340", "",
     "the routine changed the x87 control word from 0x137F to 0x1340"},
    {"RoundSingleCrashes", "single", "the routine crashed \\(SIGSEGV\\)"},
    {"RoundSingleAborts", "single", "the routine crashed \\(SIGABRT\\)"},
    {"RoundSingleExits", "single", "the routine ended the process \\(status 3\\)"},
    {"RoundSingleNeverReturns", "single", "the routine did not finish within 1 s"},
};

std::vector<std::string> Arguments(const std::string& command, const TMisbehaviour& m,
                                   const std::vector<std::string>& labels) {
  // One second stops the routine that never returns soon; the others get time to spare on a busy
  // machine, where a timed run alone can take longer than that.
  const std::string limit = m.symbol.ends_with("NeverReturns") ? "1" : "60";
  std::vector<std::string> arguments{command, "--time-limit", limit, "--load", Wrong + ":" + m.symbol + ":" + m.width};
  arguments.insert(arguments.end(), labels.begin(), labels.end());
  return arguments;
}

enum class TRun { Sweeps, Timed, Cases };

void ExpectOneError(const TProcessResult& run, const TMisbehaviour& m, TRun kind = TRun::Sweeps) {
  std::string message = m.message;
  if (kind == TRun::Timed && !m.benchmarkMessage.empty()) message = m.benchmarkMessage;
  if (kind == TRun::Cases && !m.casesMessage.empty()) message = m.casesMessage;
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
    ExpectOneError(run, m, TRun::Timed);
  }
}

// A case run of a loaded routine goes to a child process per control word and checks the unit
// after every call: the routine's line is never "Passed", the built-in candidate's is unaffected.
TEST(CliMisbehavingRoutines, CaseRunsReportEachAsAnErrorAndGoOn) {
  for (const TMisbehaviour& m : Misbehaviours) {
    SCOPED_TRACE(m.symbol);
    const TProcessResult run = Cli(Arguments("validate", m, {"--cases", "edges", m.symbol, "RoundSingleTern2"}));
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines[0], m.symbol + "\tFailed");
    const bool changesTheUnit =
        m.symbol.find("Leaves") != std::string::npos || m.symbol.find("Unmasks") != std::string::npos;
    EXPECT_EQ(lines[1], changesTheUnit
                            ? "  edges: 0 cases checked, stopped at case 0, 0 (bits 0x" +
                                  std::string(m.width == "single" ? 8 : 16, '0') + "), by a change of the x87 unit"
                            : "  edges: no result");
    EXPECT_EQ(lines[2], "RoundSingleTern2\tPassed");
    EXPECT_EQ(lines[3], "  edges: 946 cases checked, all agreed");
    ExpectOneError(run, m, TRun::Cases);
  }
}

// convert calls the routine once, checked, in a child process: no line of its own, the error, and
// the reference's line as ever.
TEST(CliMisbehavingRoutines, ConvertReportsEachAsAnErrorAndGoesOn) {
  for (const TMisbehaviour& m : Misbehaviours) {
    SCOPED_TRACE(m.symbol);
    const TProcessResult run = Cli(Arguments("convert", m, {"2.5"}));
    const std::string width = m.width == "single" ? "Single 0x40200000" : "Double 0x4004000000000000";
    const std::string reference = m.width == "single" ? "RoundSingleRTL" : "RoundDoubleRTL";
    EXPECT_EQ(Lines(run.out),
              (std::vector<std::string>{width + " (2.5) under extended/nearest, every exception masked:",
                                        reference + "\t2\tinexact"}));
    ExpectOneError(run, m, TRun::Cases);
  }
}

// Under every control word of --matrix each run is its own child process, and a case file's
// cases go the same way; JSON carries the verdicts, where the run stopped and the errors.
TEST(CliMisbehavingRoutines, CaseRunsInJsonAndFromACaseFile) {
  const std::string leaves = Wrong + ":RoundSingleLeavesValue:single";
  const TProcessResult matrix = Cli({"validate", "--cases", "random", "--count", "5000", "--seed", "7", "--matrix",
                                     "--json", "--load", leaves, "--load", Wrong + ":RoundSingleCrashes:single"});
  EXPECT_EQ(matrix.exitStatus, 2);
  const json document = ParseJson(matrix);
  EXPECT_EQ(document["passed"], false);
  ASSERT_EQ(document["results"].size(), 24u);
  for (const json& result : document["results"]) {
    SCOPED_TRACE(result.dump());
    EXPECT_EQ(result["verdict"], "Failed");
    if (result["label"] == "RoundSingleLeavesValue") {
      EXPECT_EQ(result["error"], "the routine left 1 value on the x87 register stack");
      EXPECT_TRUE(result["stoppedAtCase"].is_number());
    } else {
      EXPECT_EQ(result["error"], "the routine crashed (SIGSEGV)");
      EXPECT_TRUE(result["stoppedAtCase"].is_null());
    }
  }

  const std::string file = testing::TempDir() + "misbehaving_cases.txt";
  const TProcessResult written = Cli({"validate", "--cases", "edges", "--write", file, "RoundSingleTern2"});
  ASSERT_EQ(written.exitStatus, 0) << written.err;
  const TProcessResult fromFile = Cli({"validate", "--cases-file", file, "--load", Wrong + ":RoundSingleExits:single",
                                       "RoundSingleExits", "RoundSingleTern2"});
  EXPECT_EQ(fromFile.exitStatus, 2);
  const auto lines = Lines(fromFile.out);
  ASSERT_EQ(lines.size(), 4u) << fromFile.out;
  EXPECT_EQ(lines[0], "RoundSingleExits\tFailed");
  EXPECT_EQ(lines[2], "RoundSingleTern2\tPassed");
  EXPECT_EQ(fromFile.err, "roundbench-cli: RoundSingleExits: the routine ended the process (status 3)\n");

  // exit() while the case run's threads are still at work ends the process before the static
  // destructors can crash under them: never "crashed", however the threads lie.
  // Before, 2 runs in 12 said "crashed (SIGSEGV)"; each run takes some 30 ms.
  for (int run = 0; run < 24; ++run) {
    const TProcessResult threaded =
        Cli({"validate", "--cases", "random", "--count", "200000", "--load", Wrong + ":RoundSingleExits:single"});
    EXPECT_EQ(threaded.err, "roundbench-cli: RoundSingleExits: the routine ended the process (status 3)\n") << run;
  }
}

// A ranking with a loaded routine runs its trials in a child process, each loaded routine first
// through the edge cases as a case run checks them: a crash names the routine it happened in,
// --time-limit stops a routine that never returns, and a change of the unit is named. No ranking
// is printed.
TEST(CliMisbehavingRoutines, RankReportsEachAsAnError) {
  for (const TMisbehaviour& m : Misbehaviours) {
    SCOPED_TRACE(m.symbol);
    const TProcessResult run = Cli(Arguments("rank", m, {"--rounds", "6", "RoundSingleTern2", m.symbol}));
    EXPECT_EQ(run.out, "");
    ExpectOneError(run, m, TRun::Cases);
  }
}

// A loaded routine that behaves is ranked as ever, beside a built-in candidate and the reference
// of its width, which every ranking runs.
TEST(CliMisbehavingRoutines, RankOfAWellBehavedLoadedRoutine) {
  // Under truncation a truncating routine is right.
  const TProcessResult run =
      Cli({"rank", "--rounds", "6", "--json", "--rounding", "truncate", "--load",
           Wrong + ":RoundSingleTruncating:single", "RoundSingleTruncating", "RoundSingleTern2"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const json document = ParseJson(run);
  ASSERT_EQ(document["results"].size(), 3u);
  EXPECT_EQ(document["results"][0]["label"], "RoundSingleTruncating");
  EXPECT_EQ(document["results"][2]["label"], "RoundSingleRTL");
  // Rounds with a preempted trial are run again: 6 counted, perhaps more run.
  EXPECT_GE(document["rounds"], 6);
  for (const json& result : document["results"]) {
    EXPECT_GE(result["trials"].get<int>(), 6);
    EXPECT_EQ(result["conversionTiming"]["runs"].size(), result["trials"].get<std::size_t>());
  }
  ASSERT_EQ(document["rankings"].size(), 2u);
}

// A loaded routine that rounds wrongly is validated on the edge cases before the trials and not
// ranked: its first disagreement is the error, exit status 1; --no-validate ranks it all the same.
TEST(CliMisbehavingRoutines, RankRefusesARoutineThatRoundsWrongly) {
  const std::vector<std::string> run{"rank",
                                     "--rounds",
                                     "6",
                                     "--load",
                                     Wrong + ":RoundSingleTruncating:single",
                                     "RoundSingleTruncating",
                                     "RoundSingleTern2"};
  const TProcessResult refused = Cli(run);
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("roundbench-cli: RoundSingleTruncating: not ranked: it disagrees with the reference on "
                             "300 of 946 edge cases under extended/nearest, the first at case 18, 0.50000006 (bits "
                             "0x3F000001): reference 1 (invalid flag clear), routine 0 (invalid flag clear) "
                             "(--no-validate ranks it all the same)\n"),
            std::string::npos)
      << refused.err;
  // The invalid flag counts as in a case run.
  const TProcessResult flag = Cli({"rank", "--rounds", "6", "--load", Wrong + ":RoundSingleQuietIndefinite:single"});
  EXPECT_EQ(flag.exitStatus, 1);
  EXPECT_NE(flag.err.find("routine -9223372036854775808 (invalid flag clear)"), std::string::npos) << flag.err;

  std::vector<std::string> anyway = run;
  anyway.insert(anyway.begin() + 1, "--no-validate");
  const TProcessResult ranked = Cli(anyway);
  EXPECT_EQ(ranked.exitStatus, 0) << ranked.err;
  EXPECT_NE(ranked.out.find("RoundSingleTruncating\t"), std::string::npos) << ranked.out;
}

// Only tiny inputs make it misbehave: the geometric sweep's first values. The verbose lines say
// where the sweep stopped, and JSON carries the verdict and the error.
TEST(CliMisbehavingRoutines, AFaultOnSomeValuesOnlyIsNeverPassed) {
  const std::string load = Wrong + ":RoundExtendedLeavesValueWhenTiny:extended";
  const TProcessResult verbose = Cli({"validate", "--verbose", "--load", load});
  EXPECT_EQ(verbose.exitStatus, 2);
  EXPECT_EQ(Lines(verbose.out), (std::vector<std::string>{
                                    "RoundExtendedLeavesValueWhenTiny\tFailed",
                                    "  geometric sweep: 1 value tested; stopped at value 1 by a change of the x87 unit",
                                    "  integer sweep: not run (the geometric sweep failed)",
                                    "  edges: not run (the sweeps stopped with an error)"}));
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
  const TProcessResult run =
      Cli({"validate", "--exhaustive", "--stride", "65537", "--load", Wrong + ":RoundSingleCrashes:single", "--load",
           Wrong + ":RoundSingleTruncating:single"});
  EXPECT_EQ(run.exitStatus, 2);
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 7u) << run.out;
  EXPECT_EQ(lines[0], "RoundSingleCrashes\tFailed");
  EXPECT_EQ(lines[1], "RoundSingleTruncating\tFailed");
  EXPECT_TRUE(lines[6].starts_with("  all four modes: 262144 values checked")) << lines[6];
  EXPECT_EQ(run.err, "roundbench-cli: RoundSingleCrashes: the routine crashed (SIGSEGV)\n");
}

// The exhaustive check of a loaded routine is watched as its other runs are: the first change of
// the unit stops it, with an error that names the change, and is never taken for a fault of the
// unit (which the reference's own check, run alone, would report with exit status 3).
TEST(CliMisbehavingRoutines, TheExhaustiveCheckWatchesTheUnit) {
  const struct {
    std::string symbol;
    std::string message;
  } cases[] = {
      {"RoundSingleSetsTruncate", "the routine changed the x87 control word from 0x1373 to 0x1F73"},
      {"RoundSingleUnmasksAll", "the routine changed the x87 control word from 0x1373 to 0x1340"},
      {"RoundSingleLeavesValue", "the routine left 1 value on the x87 register stack"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    const TProcessResult run = Cli({"validate", "--exhaustive", "--stride", "4099", "--load",
                                    Wrong + ":" + c.symbol + ":single", c.symbol, "RoundSingleTern2"});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, "roundbench-cli: " + c.symbol + ": " + c.message + "\n");
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 12u) << run.out;
    EXPECT_EQ(lines[0], c.symbol + "\tFailed");
    EXPECT_TRUE(
        lines[1].starts_with("  nearest: 0 values checked, stopped at 0x00000000 (0) by a change of the x87 unit ("))
        << lines[1];
    for (int m = 2; m <= 4; ++m)
      EXPECT_TRUE(lines[m].ends_with(": not run (the run stopped at a change of the x87 unit)")) << lines[m];
    EXPECT_EQ(lines[6], "RoundSingleTern2\tPassed");
  }
  // A stride of 2^12 reaches 2.0 (0x40000000), where this one changes the unit.
  const TProcessResult atTwo = Cli({"validate", "--exhaustive", "--stride", "4096", "--json", "--load",
                                    Wrong + ":RoundSingleSetsTruncateAtTwo:single"});
  EXPECT_EQ(atTwo.exitStatus, 2);
  const json document = ParseJson(atTwo);
  EXPECT_EQ(document["passed"], false);
  EXPECT_EQ(document["unitFault"], false);
  const json& result = document["results"][0];
  EXPECT_EQ(result["verdict"], "Failed");
  EXPECT_EQ(result["error"], "the routine changed the x87 control word from 0x1373 to 0x1F73");
  EXPECT_EQ(result["modes"][0]["stoppedAt"], (json::object({{"bits", "0x40000000"}, {"value", "2"}})));
  EXPECT_EQ(result["modes"][0]["unitFaults"], 0);
  EXPECT_TRUE(result["modes"][1]["stoppedAt"].is_null());
  EXPECT_EQ(result["modes"][1]["checked"], 0);
}

// A routine that behaves runs in its child process with the same verdicts and counts as ever.
TEST(CliMisbehavingRoutines, AWellBehavedLoadedRoutineIsUnaffected) {
  const TProcessResult run = Cli({"benchmark", "--json", "--precision", "single", "--load",
                                  Wrong + ":RoundDoubleTruncating:double", "RoundDoubleTruncating"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const json document = ParseJson(run);
  ASSERT_EQ(document["results"].size(), 1u);
  EXPECT_EQ(document["results"][0]["steps"], 23915694);
  EXPECT_EQ(document["results"][0]["quotient"], -1);
  EXPECT_TRUE(document["results"][0]["error"].is_null());
}

}  // namespace
