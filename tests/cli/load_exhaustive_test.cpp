// End-to-end tests of --load and --exhaustive: the shipped example routines, a deliberately wrong
// shared object, the errors of a load, and the exhaustive Single check on a stride.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cli_test_support.h"
#include "core/candidates.h"
#include "core/report_line.h"

namespace {

const std::string Example = ROUND_EXAMPLE_PATH;
const std::string Wrong = WRONG_ROUNDING_PATH;

std::string Load(const std::string& library, const std::string& symbol, const std::string& width) {
  return library + ":" + symbol + ":" + width;
}

// ---- --load ----------------------------------------------------------------------------------

// Without LABELs only the loaded routines run, each under its symbol as the label.
TEST(CliLoad, LoadedRoutinesOfEachWidthValidateUnderTheirSymbol) {
  const TProcessResult run =
      Cli({"validate", "--load", Load(Example, "RoundExtendedExample", "extended"), "--load",
           Load(Example, "RoundDoubleExample", "double"), "--load", Load(Example, "RoundSingleExample", "single")});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"RoundExtendedExample\tPassed", "RoundDoubleExample\tPassed",
                                                      "RoundSingleExample\tPassed"}));
}

TEST(CliLoad, LoadedAndBuiltInLabelsMixInTheOrderGiven) {
  const TProcessResult run =
      Cli({"validate", "--verbose", "--rounding", "up", "--load", Load(Example, "RoundSingleExample", "single"),
           "RoundSingleIbis", "RoundSingleExample"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "RoundSingleIbis\tPassed",
                                "  geometric sweep: 1264325 values tested, all agreed",
                                "  integer sweep: 10000000 values tested, all agreed",
                                "  edges: 946 cases checked, all agreed",
                                "RoundSingleExample\tPassed",
                                "  geometric sweep: 1264325 values tested, all agreed",
                                "  integer sweep: 10000000 values tested, all agreed",
                                "  edges: 946 cases checked, all agreed",
                            }));
}

// A truncating Double routine fails the geometric sweep at its first value above one half.
TEST(CliLoad, AWrongRoutineFailsWithItsFirstDisagreement) {
  const TProcessResult run = Cli({"validate", "--verbose", "--load", Load(Wrong, "RoundDoubleTruncating", "double")});
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[0], "RoundDoubleTruncating\tFailed");
  EXPECT_TRUE(
      lines[1].starts_with("  geometric sweep: 1466798 values tested; first disagreement at value 1466798: 0.5000"))
      << lines[1];
  EXPECT_TRUE(lines[1].ends_with(", reference 1, candidate 0")) << lines[1];
  EXPECT_EQ(lines[2], "  integer sweep: not run (the geometric sweep failed)");
}

// convert runs the loaded routines of the operand's width beside that width's reference; a
// decimal operand is read at the loaded routines' width, and a wrong routine shows its own result.
TEST(CliLoad, ConvertRunsTheLoadedRoutinesOfTheOperandsWidth) {
  const TProcessResult run =
      Cli({"convert", "--rounding", "up", "--load", Load(Example, "RoundSingleExample", "single"), "--load",
           Load(Wrong, "RoundSingleTruncating", "single"), "2.5"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(Lines(run.out),
            (std::vector<std::string>{
                "Single 0x40200000 (2.5) under extended/up, every exception masked:", "RoundSingleExample\t3\tinexact",
                "RoundSingleTruncating\t2\tinexact", "RoundSingleRTL\t3\tinexact"}));

  // The operand's bits name another width than the loaded routines': none of them can take it.
  const TProcessResult other =
      Cli({"convert", "--load", Load(Example, "RoundSingleExample", "single"), "0x4004000000000000"});
  EXPECT_EQ(other.exitStatus, 2);
  EXPECT_EQ(other.out, "");
  EXPECT_EQ(other.err, "roundbench-cli: no routine to run takes Double values: --load named others\n");
}

// Without LABELs the three reference runs, then the loaded routine's run through its slot.
TEST(CliLoad, BenchmarkRunsALoadedRoutineAfterTheReferenceRuns) {
  const TProcessResult run = Cli({"benchmark", "--json", "--load", Load(Example, "RoundSingleExample", "single")});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const json document = ParseJson(run);
  ASSERT_EQ(document["results"].size(), 4u) << run.out;
  EXPECT_EQ(document["results"][0]["label"], "RoundExtendedRTL");
  EXPECT_EQ(document["results"][1]["label"], "RoundDoubleRTL");
  EXPECT_EQ(document["results"][2]["label"], "RoundSingleRTL");
  const json& result = document["results"][3];
  EXPECT_EQ(result["label"], "RoundSingleExample");
  EXPECT_EQ(result["width"], "single");
  EXPECT_EQ(result["reference"], false);
  EXPECT_GT(result["steps"].get<long long>(), 0);
  EXPECT_TRUE(std::regex_match(result["reportLine"].get<std::string>(), std::regex("RoundSingleExample\t[0-9]+")))
      << result["reportLine"];
}

// rank takes --load too: without LABELs the loaded routine and the reference of its width. A
// routine that faults stops the trials with the fault as the error.
TEST(CliLoad, RankRanksALoadedRoutineAgainstItsReference) {
  const TProcessResult run =
      Cli({"rank", "--rounds", "6", "--json", "--load", Load(Example, "RoundSingleExample", "single")});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const json document = ParseJson(run);
  ASSERT_EQ(document["results"].size(), 2u) << run.out;
  EXPECT_EQ(document["results"][0]["label"], "RoundSingleRTL");
  EXPECT_EQ(document["results"][1]["label"], "RoundSingleExample");
  EXPECT_EQ(document["rankings"].size(), 2u);

  // Its invalid flag on every call is a wrong result on the edge cases: not ranked. Ranked all the
  // same, it faults in its first trial.
  const TProcessResult refused =
      Cli({"rank", "--rounds", "6", "--load", Load(Wrong, "RoundDoubleInvalidAlways", "double")});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(refused.err.find("RoundDoubleInvalidAlways: not ranked: it disagrees with the reference on "),
            std::string::npos)
      << refused.err;
  const TProcessResult faulting =
      Cli({"rank", "--rounds", "6", "--no-validate", "--load", Load(Wrong, "RoundDoubleInvalidAlways", "double")});
  EXPECT_EQ(faulting.exitStatus, 2);
  EXPECT_EQ(faulting.out, "");
  // Its trials are checked as a loaded routine's validation is, so the error names what it left.
  EXPECT_NE(faulting.err.find("roundbench-cli: RoundDoubleInvalidAlways: Invalid floating point operation, and the "
                              "routine left 1 value on the x87 register stack\n"),
            std::string::npos)
      << faulting.err;
}

// A loaded routine that leaves an unmasked invalid operation pending (at 1.0, which the integer
// sweep reaches; with the exception unmasked its 0/0 also leaves a value on the register stack)
// gets a "Failed" line, never "Passed", then the fault as an error with exit status 2, as the
// window's top-level handler reports it after the command. Each run of it starts afresh under
// the control word chosen: the second run of the same routine faults too.
TEST(CliLoad, AFaultInALoadedRoutineIsAnErrorForEachRun) {
  const std::string faulting = Load(Wrong, "RoundSingleInvalidAtOne", "single");
  const std::string message =
      "roundbench-cli: RoundSingleInvalidAtOne: Invalid floating point operation, and the "
      "routine left 1 value on the x87 register stack\n";
  const TProcessResult validate =
      Cli({"validate", "--load", faulting, "RoundSingleInvalidAtOne", "RoundSingleTern2", "RoundSingleInvalidAtOne"});
  EXPECT_EQ(validate.exitStatus, 2);
  EXPECT_EQ(Lines(validate.out),
            (std::vector<std::string>{"RoundSingleInvalidAtOne\tFailed", "RoundSingleTern2\tPassed",
                                      "RoundSingleInvalidAtOne\tFailed"}));
  EXPECT_EQ(validate.err, message + message);

  const TProcessResult json =
      Cli({"validate", "--json", "--load", faulting, "RoundSingleInvalidAtOne", "RoundSingleTern2"});
  EXPECT_EQ(json.exitStatus, 2);
  const auto document = ParseJson(json);
  EXPECT_EQ(document["passed"], false);
  EXPECT_EQ(document["results"][0]["verdict"], "Failed");
  EXPECT_EQ(document["results"][0]["error"],
            "Invalid floating point operation, and the routine left 1 value on the x87 register stack");
  EXPECT_TRUE(document["results"][1]["error"].is_null());

  // A benchmark run stops at the first call that faults: no figure, the fault as its error; the
  // reference run after it is not touched by it.
  const TProcessResult benchmark = Cli({"benchmark", "--load", Load(Wrong, "RoundDoubleInvalidAlways", "double"),
                                        "RoundDoubleInvalidAlways", "RoundDoubleRTL"});
  EXPECT_EQ(benchmark.exitStatus, 2);
  const auto lines = Lines(benchmark.out);
  ASSERT_EQ(lines.size(), 1u) << benchmark.out;
  EXPECT_TRUE(lines[0].starts_with("RoundDoubleRTL\t")) << lines[0];
  EXPECT_NE(benchmark.err.find("roundbench-cli: RoundDoubleInvalidAlways: Invalid floating point operation"),
            std::string::npos)
      << benchmark.err;
  EXPECT_EQ(benchmark.err.find("RoundDoubleRTL"), std::string::npos) << benchmark.err;
}

// Every unusable --load is refused before anything runs, with exit status 2 and one message.
TEST(CliLoad, UnusableLoadsAreRefusedWithExitStatusTwo) {
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"validate", "--load", "/nonexistent/round.so:Mine:single"}, "No such file: '/nonexistent/round.so'"},
      {{"validate", "--load", Load(Example, "RoundSingleMissing", "single")},
       "No symbol 'RoundSingleMissing' in '" + Example + "'"},
      {{"benchmark", "--load", Load(Example, "RoundSingleExample", "float")},
       "'float' is not a width: use extended, double or single"},
      {{"validate", "--load", Example + ":RoundSingleExample"},
       "'" + Example + ":RoundSingleExample' is not of the form PATH:SYMBOL:WIDTH[:LABEL]"},
      {{"validate", "--load", Load(Example, "RoundSingleExample", "single"), "--load",
        Load(Example, "RoundSingleExample", "single")},
       "--load " + Load(Example, "RoundSingleExample", "single") + ": the label 'RoundSingleExample' is taken already"},
      // The fault named where it is, and a label that could fake a report line refused.
      {{"validate", "--load", Example + ":RoundSingleExample:single:a:b"},
       "'" + Example + ":RoundSingleExample:single:a:b': the LABEL 'a:b' after the width holds ':'"},
      {{"validate", "--load", Example + ":RoundSingleExample:single:a\nFAKE\tPassed"},
       "'" + Example +
           ":RoundSingleExample:single:a\\x0AFAKE\\x09Passed': the LABEL 'a\\x0AFAKE\\x09Passed' holds white space or "
           "a control character"},
  };
  for (const auto& c : cases) {
    const TProcessResult run = Cli(c.arguments);
    EXPECT_EQ(run.exitStatus, 2) << c.message;
    EXPECT_EQ(run.out, "") << c.message;
    EXPECT_EQ(run.err, "roundbench-cli: " + c.message + "\n");
  }
}

// A loaded routine that the LABELs given leave out does not run: a warning says so, once per
// routine; one that a LABEL (or --baseline) names gets none, nor any when no LABEL is given.
TEST(CliLoad, ALoadedRoutineNoLabelNamesIsWarnedAbout) {
  const std::string mine = Example + ":RoundSingleExample:single:mine";
  const TProcessResult left = Cli({"validate", "--load", mine, "RoundSingleTern2"});
  EXPECT_EQ(left.exitStatus, 0) << left.err;
  EXPECT_EQ(left.err, "roundbench-cli: warning: --load " + mine + ": no LABEL names mine, so it does not run\n");
  EXPECT_EQ(Lines(left.out).size(), 1u) << left.out;
  for (const std::vector<std::string>& named : {std::vector<std::string>{"validate", "--load", mine, "mine"},
                                                std::vector<std::string>{"validate", "--load", mine}}) {
    const TProcessResult run = Cli(named);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
  }
  // --baseline with no LABEL: every loaded routine runs, so none is warned about.
  const std::string old = Example + ":RoundSingleExample:single:old";
  const TProcessResult paired = Cli({"rank", "--rounds", "12", "--baseline", "old", "--load", old, "--load", mine});
  EXPECT_EQ(paired.exitStatus, 0) << paired.err;
  EXPECT_EQ(paired.err.find("so it does not run"), std::string::npos) << paired.err;
  EXPECT_NE(paired.out.find("\n  mine\t"), std::string::npos) << paired.out;
}

// ---- --exhaustive ----------------------------------------------------------------------------

constexpr std::uint64_t Stride = 4099;
constexpr std::uint64_t StridedCount = ((std::uint64_t{1} << 32) + Stride - 1) / Stride;
const std::string StrideText = std::to_string(Stride);
const char* const Modes[] = {"nearest", "down", "up", "truncate"};

std::string StridedBits(std::uint64_t atLeast) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08llX",
                static_cast<unsigned long long>((atLeast + Stride - 1) / Stride * Stride));
  return text;
}

// Without LABELs the two Single candidates; each gets a report line, a line per mode and a total.
TEST(CliExhaustive, TheSingleCandidatesAgreeOnEveryStridedPattern) {
  const TProcessResult run = Cli({"validate", "--exhaustive", "--stride", StrideText});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 12u) << run.out;
  const std::string threads = std::to_string(std::thread::hardware_concurrency());
  for (std::size_t c = 0; c < 2; ++c) {
    EXPECT_EQ(lines[6 * c], ReportLine(SingleCandidates[c].label, "Passed"));
    for (std::size_t m = 0; m < 4; ++m)
      EXPECT_TRUE(std::regex_match(lines[6 * c + 1 + m],
                                   std::regex("  " + std::string(Modes[m]) + ": " + std::to_string(StridedCount) +
                                              " values checked, all agreed \\([0-9.]+ s, [0-9.]+ million values/s\\)")))
          << lines[6 * c + 1 + m];
    EXPECT_TRUE(std::regex_match(
        lines[6 * c + 5], std::regex("  all four modes: " + std::to_string(4 * StridedCount) + " values checked on " +
                                     threads + " threads \\([0-9.]+ s, [0-9.]+ million values/s\\)")))
        << lines[6 * c + 5];
  }
}

// A truncating routine: right under truncate only; under nearest first wrong just above one half,
// under down at the first negative pattern, under up at the first positive one.
TEST(CliExhaustive, ATruncatingRoutineFailsWithTheFirstDisagreementOfEachMode) {
  const TProcessResult run = Cli({"validate", "--exhaustive", "--stride", StrideText, "--json", "--load",
                                  Load(Wrong, "RoundSingleTruncating", "single")});
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  const json document = ParseJson(run);
  EXPECT_EQ(document["exhaustive"], true);
  EXPECT_EQ(document["passed"], false);
  EXPECT_EQ(document["unitFault"], false) << "this unit agrees with the store model";
  EXPECT_EQ(document["patternsPerMode"], StridedCount);
  ASSERT_EQ(document["results"].size(), 1u);
  const json& result = document["results"][0];
  EXPECT_EQ(result["reportLine"], "RoundSingleTruncating\tFailed");
  EXPECT_EQ(result["checked"], 4 * StridedCount);
  const struct {
    std::string bits;
    int reference;
  } expected[] = {{StridedBits(0x3F000001), 1}, {StridedBits(0x80000001), -1}, {StridedBits(1), 1}};
  for (std::size_t m = 0; m < 3; ++m) {
    const json& mode = result["modes"][m];
    EXPECT_EQ(mode["rounding"], Modes[m]);
    EXPECT_EQ(mode["checked"], StridedCount);
    EXPECT_GT(mode["disagreements"].get<long long>(), 0);
    EXPECT_EQ(mode["firstDisagreement"]["bits"], expected[m].bits) << Modes[m];
    EXPECT_EQ(mode["firstDisagreement"]["reference"], expected[m].reference) << Modes[m];
    EXPECT_EQ(mode["firstDisagreement"]["candidate"], 0) << Modes[m];
    EXPECT_EQ(mode["firstDisagreement"]["candidateInvalid"], false) << Modes[m];
    EXPECT_EQ(mode["unitFaults"], 0) << Modes[m];
    EXPECT_TRUE(mode["firstUnitFault"].is_null()) << Modes[m];
  }
  EXPECT_EQ(result["modes"][3]["disagreements"], 0);
  EXPECT_TRUE(result["modes"][3]["firstDisagreement"].is_null());
}

// The same value as the reference for a NaN but no invalid flag: only the flag tells them apart.
TEST(CliExhaustive, AMissingInvalidFlagIsADisagreement) {
  const TProcessResult run = Cli({"validate", "--exhaustive", "--stride", StrideText, "--load",
                                  Load(Wrong, "RoundSingleQuietIndefinite", "single")});
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 6u) << run.out;
  EXPECT_EQ(lines[0], "RoundSingleQuietIndefinite\tFailed");
  const std::string first = "the first at " + StridedBits(0x7F800001) +
                            " (nan): reference -9223372036854775808 (invalid flag raised), candidate "
                            "-9223372036854775808 (invalid flag clear)";
  for (std::size_t m = 0; m < 4; ++m) {
    EXPECT_TRUE(lines[1 + m].starts_with("  " + std::string(Modes[m]) + ": " + std::to_string(StridedCount) +
                                         " values checked, "))
        << lines[1 + m];
    EXPECT_NE(lines[1 + m].find(first), std::string::npos) << lines[1 + m];
  }
}

TEST(CliExhaustive, RefusesWhatItCannotCheck) {
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"validate", "--exhaustive", "RoundDoubleTern2"},
       "--exhaustive checks Single candidates; RoundDoubleTern2 is double"},
      {{"validate", "--exhaustive", "--load", Load(Example, "RoundDoubleExample", "double")},
       "--exhaustive: no Single candidate to check"},
  };
  for (const auto& c : cases) {
    const TProcessResult run = Cli(c.arguments);
    EXPECT_EQ(run.exitStatus, 2) << c.message;
    EXPECT_EQ(run.out, "") << c.message;
    EXPECT_EQ(run.err, "roundbench-cli: " + c.message + "\n");
  }
  // Options that do not combine with it, and a stride outside 1 to 2^32.
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"validate", "--exhaustive", "--matrix"},
           {"validate", "--exhaustive", "--rounding", "up"},
           {"validate", "--exhaustive", "--precision", "single"},
           {"validate", "--exhaustive", "--verbose"},
           {"validate", "--stride", "7"},
           {"validate", "--exhaustive", "--stride", "0"},
           {"validate", "--exhaustive", "--stride", "4294967297"},
           {"benchmark", "--exhaustive"},
       }) {
    const TProcessResult run = Cli(arguments);
    EXPECT_EQ(run.exitStatus, 2) << arguments.back();
    EXPECT_EQ(run.out, "") << arguments.back();
    EXPECT_NE(run.err, "") << arguments.back();
  }
}

TEST(CliExhaustive, ShowsEachModeOnATerminal) {
  TProcessOptions terminal;
  terminal.stderrIsTerminal = true;
  const TProcessResult run = Cli({"validate", "--exhaustive", "--stride", "65537", "RoundSingleIbis"}, terminal);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  for (int m = 0; m < 4; ++m)
    EXPECT_NE(run.err.find("exhaustive 1/1: RoundSingleIbis under " + std::string(Modes[m]) + " (" +
                           std::to_string(m + 1) + "/4)"),
              std::string::npos)
        << run.err;
  EXPECT_TRUE(run.err.ends_with("\r\033[K")) << run.err;
}

}  // namespace
