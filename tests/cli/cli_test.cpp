// End-to-end tests of roundbench-cli: each runs the executable and reads its stdout, stderr and
// exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli_test_support.h"
#include "core/candidates.h"
#include "core/control_word.h"
#include "core/figure_text.h"
#include "core/report_line.h"
#include "harness/sweeps/validation.h"
#include "x87_fixture.h"

namespace {

// A test name from a case's arguments: its index, then the arguments with every character that
// is not a letter or digit replaced by '_'.
std::string ArgumentsName(std::size_t index, const std::vector<std::string>& arguments) {
  // Every argument adds its own '_' first, so an empty one still leaves a mark. Index 1 with
  // {"2.5"} becomes "1_2_5", and index 2 with {"--", "-2.5"} becomes "2_____2_5". Different texts
  // can collapse to the same characters; the leading index keeps the names distinct, which
  // googletest requires within a suite.
  std::string name = std::to_string(index);
  for (const auto& argument : arguments) {
    name += '_';
    // std::isalnum is undefined for negative values other than EOF, and a plain char may be
    // negative for bytes above 0x7F, hence the cast.
    for (const char ch : argument) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  }
  return name;
}

// ---- validate --------------------------------------------------------------------------------

class CliValidate : public X87Test {};

// The default run is "Validate All": seven lines in list order, each the report line the window
// builds from the same harness verdict.
TEST_F(CliValidate, DefaultRunsTheSevenInListOrderWithTheWindowsReportLines) {
  // With no label given the executable picks the routines itself. Its verdicts are then compared
  // with those this process works out by calling the harness directly.
  const TProcessResult run = Cli({"validate"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");

  std::vector<std::string> expected;
  for (std::size_t i = 0; i < ExtendedCandidates.size(); ++i) {
    // ValidateWidth is told only the width, so the routine has to be installed before the call.
    // Swapping the two steps would give a verdict on the routine installed before it under this
    // one's label.
    InstallExtendedFunction(static_cast<int>(i));
    expected.push_back(
        ReportLine(ExtendedCandidates[i].label, VerdictText(ValidateWidth(TSweepWidth::Extended).Passed())));
  }
  for (std::size_t i = 0; i < DoubleCandidates.size(); ++i) {
    InstallDoubleFunction(static_cast<int>(i));
    expected.push_back(ReportLine(DoubleCandidates[i].label, VerdictText(ValidateWidth(TSweepWidth::Double).Passed())));
  }
  for (std::size_t i = 0; i < SingleCandidates.size(); ++i) {
    InstallSingleFunction(static_cast<int>(i));
    expected.push_back(ReportLine(SingleCandidates[i].label, VerdictText(ValidateWidth(TSweepWidth::Single).Passed())));
  }
  // Comparing whole vectors checks the number of lines and their order as well as the text:
  // Extended labels first, then Double, then Single.
  EXPECT_EQ(Lines(run.out), expected);
  // A literal line anchors the test. The expected lines above come from the same ReportLine and
  // VerdictText helpers the project uses, so a changed separator or verdict word could otherwise
  // alter both sides alike.
  EXPECT_EQ(Lines(run.out).front(), "RoundExtendedTern2\tPassed");
}

TEST_F(CliValidate, NamedLabelsRunInTheOrderGivenRepeatsIncluded) {
  // The labels mix widths and repeat one, so sorting them, grouping them by width or dropping
  // duplicates would each change the three lines expected below.
  const TProcessResult run = Cli({"validate", "RoundSingleIbis", "RoundDoubleTern2", "RoundSingleIbis"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{"RoundSingleIbis\tPassed", "RoundDoubleTern2\tPassed",
                                                      "RoundSingleIbis\tPassed"}));
}

TEST_F(CliValidate, VerboseGivesTheValuesTestedByEachSweepAndTheEdgeCases) {
  // One Extended and one Double routine are run because the sweep counts are the same for both
  // widths while the edge counts differ: 1970 cases for Extended, 1642 for Double.
  const TProcessResult run = Cli({"validate", "--verbose", "RoundExtendedTern2", "RoundDoubleIbis"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "RoundExtendedTern2\tPassed",
                                "  geometric sweep: 1865188 values tested, all agreed",
                                "  integer sweep: 10000000 values tested, all agreed",
                                "  edges: 1970 cases checked, all agreed",
                                "RoundDoubleIbis\tPassed",
                                "  geometric sweep: 1865188 values tested, all agreed",
                                "  integer sweep: 10000000 values tested, all agreed",
                                "  edges: 1642 cases checked, all agreed",
                            }));
  // The window's command exactly: the sweeps alone.
  const TProcessResult sweeps = Cli({"validate", "--verbose", "--sweeps-only", "RoundDoubleIbis"});
  // Leaving out the edge cases also removes their line from the verbose text; the verdict and the
  // two sweep lines stay as they were in the run above.
  EXPECT_EQ(sweeps.exitStatus, 0) << sweeps.err;
  EXPECT_EQ(Lines(sweeps.out), (std::vector<std::string>{
                                   "RoundDoubleIbis\tPassed",
                                   "  geometric sweep: 1865188 values tested, all agreed",
                                   "  integer sweep: 10000000 values tested, all agreed",
                               }));
}

// Wrong only from 2^62 on, beyond every sweep value: the sweeps pass it, the edge cases do not,
// and the line passes only when both do.
TEST_F(CliValidate, ARoutineWrongAbove2To62FailsOnItsEdgeCases) {
  // The exit status is 1 for a verdict of Failed. Status 2 is kept for refused arguments and
  // output that cannot be written, so a script can tell the two apart.
  const TProcessResult run = TestCli({"validate", "--verbose", "SaturatingDouble"});
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  const auto lines = Lines(run.out);
  // An ASSERT rather than an EXPECT, because lines[0] to lines[3] are read next and a shorter
  // output would be indexed out of range.
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[0], "SaturatingDouble\tFailed");
  EXPECT_EQ(lines[1], "  geometric sweep: 1865188 values tested, all agreed");
  EXPECT_EQ(lines[2], "  integer sweep: 10000000 values tested, all agreed");
  // The number of disagreements is left open and only the number of cases is pinned. The next
  // check looks for one particular disagreement anywhere in the line.
  EXPECT_TRUE(lines[3].starts_with("  edges: 1642 cases checked, ")) << lines[3];
  // The bits are 2^62 as a Double: the exponent field 0x43D is 1085, less the bias 1023 gives 62,
  // and the fraction is zero. The reference returns 4611686018427387904 exactly, while the
  // candidate gives 2^63 - 1, the largest 64-bit integer.
  EXPECT_NE(lines[3].find("(bits 0x43D0000000000000), reference 4611686018427387904 (invalid flag clear), candidate "
                          "9223372036854775807"),
            std::string::npos)
      << lines[3];

  // The same run as JSON has to tell the same story: the geometric sweep passes, the edge cases
  // disagree, and the overall verdict is Failed with exit status 1.
  const TProcessResult asJson = TestCli({"validate", "--json", "SaturatingDouble"});
  EXPECT_EQ(asJson.exitStatus, 1) << asJson.err;
  const json document = ParseJson(asJson);
  EXPECT_EQ(document["passed"], false);
  EXPECT_EQ(document["results"][0]["verdict"], "Failed");
  EXPECT_EQ(document["results"][0]["geometric"]["passed"], true);
  EXPECT_EQ(document["results"][0]["edges"]["checked"], 1642);
  EXPECT_GT(document["results"][0]["edges"]["disagreements"].get<int>(), 0);

  // With the edge cases left out, nothing reaches the range where this routine goes wrong, so the
  // same label now passes with exit status 0.
  const TProcessResult sweeps = TestCli({"validate", "--sweeps-only", "SaturatingDouble"});
  EXPECT_EQ(sweeps.exitStatus, 0) << sweeps.err;
  EXPECT_EQ(sweeps.out, "SaturatingDouble\tPassed\n");
}

// Under precision Single the geometric count depends on the rounding mode.
TEST_F(CliValidate, ControlOptionsReachTheSweeps) {
  // Each row pairs a rounding mode with the geometric count it must produce. The count is kept as
  // text because it is pasted straight into the expected line.
  struct Case {
    const char* rounding;
    const char* geometricCount;
  };
  // Rounding each product down keeps the values a little smaller, so more are needed to cover the
  // range: 1865990 against 1865188 for nearest. Rounding up needs fewer, 1864386. Truncating a
  // positive value is rounding it down, which is why those two modes share a count. A control
  // option that never reached the sweep would leave the counts equal.
  for (const Case& c :
       {Case{"nearest", "1865188"}, Case{"down", "1865990"}, Case{"up", "1864386"}, Case{"truncate", "1865990"}}) {
    const TProcessResult run =
        Cli({"validate", "--precision", "single", "--rounding", c.rounding, "--verbose", "RoundExtendedIbis"});
    EXPECT_EQ(run.exitStatus, 0) << c.rounding << run.err;
    EXPECT_EQ(Lines(run.out).at(1),
              std::string("  geometric sweep: ") + c.geometricCount + " values tested, all agreed")
        << c.rounding;
  }
}

// The geometric start values as stored: Extended significand 0xA87FEA27A539E9A5 with biased
// exponent 0x3F2A, Double 0x32A50FFD44F4A73D.
struct FailureCase {
  // The label, precision and rounding together also form the test's name, so no two rows may share
  // all three.
  const char* label;
  const char* precision;
  const char* rounding;
  const char* detail;  // the geometric sweep's line, as a regular expression
};

// X87Test already brings the googletest fixture base, so the parameter comes from
// WithParamInterface. TestWithParam would add a second testing::Test base.
class CliValidateFailure : public X87Test, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CliValidateFailure, ReportsTheFirstDisagreement) {
  const FailureCase& c = GetParam();
  // The labels in the table are test-only candidates, which the ordinary executable refuses as
  // unknown, so the test build has to run them.
  const TProcessResult run =
      TestCli({"validate", "--verbose", "--precision", c.precision, "--rounding", c.rounding, c.label});
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[0], ReportLine(c.label, "Failed"));
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(c.detail))) << lines[1];
  // A geometric failure stops the integer sweep from running, yet its line is still printed and
  // the edge cases still run. The output is therefore four lines long here, as it is for a pass.
  EXPECT_EQ(lines[2], "  integer sweep: not run (the geometric sweep failed)");
  EXPECT_TRUE(lines[3].starts_with("  edges: ")) << lines[3];
}

// Which value fails first follows from the mode. Under nearest, truncation agrees up to one half
// and first differs near 0.50003, where the reference gives 1 and the candidate 0. Under up, the
// very first value, 1e-64, already gives 1 against 0. Under down, that value gives 0 both ways and
// its negation fails: the reference gives -1, the candidate 0. The patterns leave the low digits
// open where only the leading ones are pinned.
INSTANTIATE_TEST_SUITE_P(
    TestOnlyCandidates, CliValidateFailure,
    ::testing::Values(
        // About 0.50003: the first value above one half, where the reference rounds up.
        FailureCase{"TruncatingExtended", "extended", "nearest",
                    R"(  geometric sweep: 1466798 values tested; first disagreement at value 1466798: )"
                    R"(0\.50003\d+ \(bits 0x3FFE8002[0-9A-F]{12}\), reference 1, candidate 0)"},
        FailureCase{"TruncatingDouble", "extended", "nearest",
                    R"(  geometric sweep: 1466798 values tested; first disagreement at value 1466798: )"
                    R"(0\.50003\d+ \(bits 0x3FE00047[0-9A-F]{8}\), reference 1, candidate 0)"},
        // The same value number at every precision control, though not the same value.
        FailureCase{"TruncatingExtended", "single", "nearest",
                    R"(  geometric sweep: 1466798 values tested; first disagreement at value 1466798: )"
                    R"(0\.50003\d+ \(bits 0x3FFE800[0-9A-F]{13}\), reference 1, candidate 0)"},
        FailureCase{"TruncatingDouble", "double", "nearest",
                    R"(  geometric sweep: 1466798 values tested; first disagreement at value 1466798: )"
                    R"(0\.50003\d+ \(bits 0x3FE000[0-9A-F]{10}\), reference 1, candidate 0)"},
        FailureCase{"TruncatingExtended", "extended", "down",
                    R"(  geometric sweep: 1 value tested; first disagreement at the negation of value 1: )"
                    R"(-1e-64 \(bits 0xBF2AA87FEA27A539E9A5\), reference -1, candidate 0)"},
        FailureCase{"TruncatingDouble", "extended", "up",
                    R"(  geometric sweep: 1 value tested; first disagreement at value 1: )"
                    R"(1e-64 \(bits 0x32A50FFD44F4A73D\), reference 1, candidate 0)"},
        FailureCase{"TruncatingSingle", "extended", "up",
                    R"(  geometric sweep: 1 value tested; first disagreement at value 1: )"
                    R"(1\.1754944e-38 \(bits 0x00800000\), reference 1, candidate 0)"},
        FailureCase{"NearestExtended", "extended", "down",
                    R"(  geometric sweep: 1 value tested; first disagreement at the negation of value 1: )"
                    R"(-1e-64 \(bits 0xBF2AA87FEA27A539E9A5\), reference -1, candidate 0)"}),
    [](const auto& info) {
      // Yields names such as TruncatingExtended_extended_nearest, made of letters and underscores
      // only, as googletest needs for a parameter name.
      return std::string(info.param.label) + "_" + info.param.precision + "_" + info.param.rounding;
    });

// The counterpart of the NearestExtended row above: that routine fails under down at the first
// value's negation, but passes here under the default extended/nearest.
TEST_F(CliValidate, TestOnlyCandidatesPassWhereTheyAgree) {
  // Whole numbers convert alike in every mode, and the nearest-only routine is right under
  // rmNearest: no failure, exit 0.
  const TProcessResult run = TestCli({"validate", "NearestExtended", "NearestDouble", "NearestSingle"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(Lines(run.out),
            (std::vector<std::string>{"NearestExtended\tPassed", "NearestDouble\tPassed", "NearestSingle\tPassed"}));
}

// The failing routine stands between two good ones. This shows that a failure does not end the
// run, and that the routine after it is still judged on its own.
TEST_F(CliValidate, OneFailureAmongPassesGivesExitOneAndEveryLine) {
  const TProcessResult run =
      TestCli({"validate", "--json", "RoundDoubleTern2", "TruncatingDouble", "RoundSingleTern2"});
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  const json document = ParseJson(run);
  EXPECT_EQ(document["command"], "validate");
  EXPECT_EQ(document["passed"], false);
  // The entries are indexed below, so their number is settled first.
  ASSERT_EQ(document["results"].size(), 3u);
  EXPECT_EQ(document["results"][0]["reportLine"], "RoundDoubleTern2\tPassed");
  EXPECT_EQ(document["results"][0]["integers"]["valuesTested"], 10000000);
  const json& failed = document["results"][1];
  EXPECT_EQ(failed["reportLine"], "TruncatingDouble\tFailed");
  EXPECT_EQ(failed["verdict"], "Failed");
  EXPECT_EQ(failed["width"], "double");
  EXPECT_EQ(failed["geometric"]["valuesTested"], 1466798);
  // The disagreement is at the swept value itself, not at its negation: value 1466798 lies just
  // above one half, where the reference gives 1 and truncation 0.
  EXPECT_EQ(failed["geometric"]["disagreement"]["negation"], false);
  EXPECT_EQ(failed["geometric"]["disagreement"]["reference"], 1);
  EXPECT_EQ(failed["geometric"]["disagreement"]["candidate"], 0);
  // A sweep that was not run is null in the JSON, where the text form prints "not run". A reader
  // must test for null before taking counts from it.
  EXPECT_TRUE(failed["integers"].is_null());
  EXPECT_EQ(document["results"][2]["verdict"], "Passed");
}

// ---- benchmark -------------------------------------------------------------------------------

class CliBenchmark : public X87Test {};

TEST_F(CliBenchmark, DefaultIsBenchmarkAllWithTenLinesInOrder) {
  const TProcessResult run = Cli({"benchmark"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const auto lines = Lines(run.out);
  // The three reference runs come first, Extended, Double, Single, and the seven candidates
  // follow, which makes the ten lines.
  std::vector<std::string> labels{"RoundExtendedRTL", "RoundDoubleRTL", "RoundSingleRTL"};
  for (const auto& label : SevenLabels()) labels.push_back(label);
  ASSERT_EQ(lines.size(), labels.size()) << run.out;
  // The figure is a timing and differs between runs, so only its form is checked: one to seven
  // digits and nothing after them. A minus sign or a further column would fail the match.
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(labels[i] + "\t\\d{1,7}"))) << lines[i];
}

// ---- the benchmark clock, through libfaketime ------------------------------------------------

const char* const FakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// The wall clock as libfaketime gives it from the end reading of the first run on (its second
// wall-clock call); the steady clock is left alone.
TProcessResult WithEndReadingAt(const std::string& faketime, const std::vector<std::string>& shellTail = {}) {
  // In sh -c the first word after the script becomes $0, here the executable, and the remaining
  // ones become "$@", quoted so that each stays one argument. The shell is needed only so that a
  // redirection can be added; exec then replaces it with the executable.
  std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\"", ROUNDBENCH_CLI, "benchmark", "RoundSingleRTL"};
  // The tail is shell text joined directly to the script, and only its first element is used. It
  // must begin with a space: without one, the 2 of "2>/dev/full" would join the last argument and
  // stdout would be redirected instead of stderr.
  if (!shellTail.empty()) shell[1] += shellTail[0];
  // TZ=UTC0 makes the program's midnight the UTC midnight that the test works out with gmtime_r.
  // In another zone the faked end reading would not fall at the start of a local day.
  return RunProcess("/bin/sh", shell,
                    {{"LC_ALL=C", "TZ=UTC0", std::string("LD_PRELOAD=") + FakeTimeLibrary, "FAKETIME=" + faketime,
                      "FAKETIME_START_AFTER_NUMCALLS=2", "FAKETIME_DONT_FAKE_MONOTONIC=1"}});
}

// A clock set back during a run gives the formula's figure, negative here, and a warning; a run
// whose end reading falls on the next day gets the day added, without a warning.
TEST(CliBenchmarkClock, ASetBackClockIsWarnedAboutAndMidnightIsNot) {
  // The dynamic loader only warns about a preload library it cannot find and runs the program with
  // the real clock, so the checks below would fail for the wrong reason. The test is skipped
  // instead.
  if (access(FakeTimeLibrary, R_OK) != 0) GTEST_SKIP() << "libfaketime is not installed";
  // From the second wall-clock call on, the clock reads three seconds early. A run that really
  // takes less than three seconds therefore ends before it began: 0.2 seconds would count as -2.8.
  const TProcessResult back = WithEndReadingAt("-3");
  EXPECT_EQ(back.exitStatus, 0) << back.err;
  const auto lines = Lines(back.out);
  ASSERT_EQ(lines.size(), 1u) << back.out;
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("RoundSingleRTL\t-[0-9]+"))) << lines[0];
  EXPECT_NE(back.err.find("roundbench-cli: warning: RoundSingleRTL: the clock was set back during the run"),
            std::string::npos)
      << back.err;

  // A warning that cannot be written makes the run a failure too.
  EXPECT_EQ(WithEndReadingAt("-3", {" 2>/dev/full"}).exitStatus, 2);

  // One day of 86400 seconds ahead gives tomorrow's date in UTC. Only the date is kept; the format
  // below sets the time to 00:00:00.
  const std::time_t tomorrow = std::time(nullptr) + 86400;
  std::tm date{};
  gmtime_r(&tomorrow, &date);
  char midnight[32];
  // The leading '@' tells libfaketime to start its clock at this moment and let it run on, instead
  // of freezing it there. The text takes 20 characters and a terminator, which fits the 32 bytes.
  std::strftime(midnight, sizeof midnight, "@%Y-%m-%d 00:00:00", &date);
  const TProcessResult next = WithEndReadingAt(midnight);
  EXPECT_EQ(next.exitStatus, 0) << next.err;
  ASSERT_EQ(Lines(next.out).size(), 1u) << next.out;
  // Cuts off the label and its tab, leaving the number for std::stod.
  const std::string figure = Lines(next.out)[0].substr(std::string("RoundSingleRTL\t").size());
  // The time left until midnight, which is less than a day.
  EXPECT_GT(std::stod(figure), 0.0) << figure;
  // The bound is one day in the figure's unit, a hundred to the second: 86400 * 100 = 8640000. A
  // run started at 18:00 UTC with its end read at midnight would give about six hours, 2160000.
  EXPECT_LT(std::stod(figure), 8640000.0) << figure;
  EXPECT_EQ(next.err.find("set back"), std::string::npos) << next.err;
}

// The JSON carries the run's own counts, and its figure text is the window's text of the figure
// under the same control word.
TEST_F(CliBenchmark, JsonGivesStepsQuotientAndTheWindowsFigureText) {
  // Each setting is held twice: as option text for the executable, and as pc and rc values with
  // which this process sets its own control word before it formats the figures.
  struct Case {
    const char* precision;
    const char* rounding;
    unsigned pc, rc;
    std::int64_t doubleSteps, singleSteps;
  };
  // The step counts depend on the control word and the width. Under extended/nearest Double and
  // Single differ, 23914469 against 23915694, while under single/up both take 23710300 steps.
  for (const Case& c : {Case{"extended", "nearest", pcExtended, rmNearest, 23914469, 23915694},
                        Case{"single", "up", pcSingle, rmUp, 23710300, 23710300}}) {
    SCOPED_TRACE(std::string(c.precision) + "/" + c.rounding);
    const TProcessResult run = Cli({"benchmark", "--json", "--precision", c.precision, "--rounding", c.rounding,
                                    "RoundDoubleTern2", "RoundSingleRTL"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const json document = ParseJson(run);
    EXPECT_EQ(document["command"], "benchmark");
    EXPECT_EQ(document["precision"], c.precision);
    EXPECT_EQ(document["rounding"], c.rounding);
    ASSERT_EQ(document["results"].size(), 2u);
    const json& dbl = document["results"][0];
    const json& single = document["results"][1];
    EXPECT_EQ(dbl["label"], "RoundDoubleTern2");
    EXPECT_EQ(dbl["reference"], false);
    EXPECT_EQ(dbl["steps"], c.doubleSteps);
    // Each step makes two conversions, so 23914469 steps must be reported as 47828938 conversions.
    EXPECT_EQ(dbl["conversions"], 2 * c.doubleSteps);
    EXPECT_EQ(dbl["quotient"], -1);
    EXPECT_EQ(single["label"], "RoundSingleRTL");
    EXPECT_EQ(single["reference"], true);
    EXPECT_EQ(single["steps"], c.singleSteps);
    EXPECT_EQ(single["quotient"], -1);
    // FigureText gets only the number and computes under the control word in force in this
    // process. That word must match the executable's before any text is compared, or the digits
    // could differ.
    Apply(c.pc, c.rc);
    for (const json& r : document["results"]) {
      // The text is rebuilt from the numeric figure in the JSON, which ties the three fields
      // together: figure, figureText and the tail of reportLine must all describe the same value.
      const std::string text = FigureText(r["figure"].get<double>());
      EXPECT_EQ(r["figureText"], text);
      EXPECT_EQ(r["reportLine"], r["label"].get<std::string>() + "\t" + text);
    }
  }
}

TEST_F(CliBenchmark, ExtendedRunsGiveQuotientOne) {
  const TProcessResult run = Cli({"benchmark", "--json", "RoundExtendedTern4"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const json document = ParseJson(run);
  // An Extended run takes seven times the steps that a Double run takes under the same control
  // word: 7 * 23914469 = 167401283.
  EXPECT_EQ(document["results"][0]["steps"], 7 * 23914469);
  EXPECT_EQ(document["results"][0]["quotient"], 1);
}

TEST_F(CliBenchmark, RepeatGivesMinMedianMaxNanosecondsPerConversion) {
  const TProcessResult text = Cli({"benchmark", "--repeat", "3", "RoundSingleTern2"});
  EXPECT_EQ(text.exitStatus, 0) << text.err;
  std::smatch m;
  // The match results point into the string they were made from, so the line is kept in a named
  // variable that lives as long as m.
  const std::string line = Lines(text.out).at(0);
  ASSERT_TRUE(std::regex_match(line, m,
                               std::regex(R"(RoundSingleTern2\t\d+\tns per conversion: )"
                                          R"(min (\d+\.\d{3}) median (\d+\.\d{3}) max (\d+\.\d{3}))")))
      << line;
  // The three groups are read in the printed order, so the comparisons below fail if the columns
  // were ever swapped.
  const double min = std::stod(m[1]), median = std::stod(m[2]), max = std::stod(m[3]);
  EXPECT_GT(min, 0);
  // Equality is allowed, because runs of nearly the same speed can print the same three decimals.
  EXPECT_LE(min, median);
  EXPECT_LE(median, max);

  // Two runs, an even number, make the median the mean of both rather than one of the measured
  // values, a case the three runs above cannot show.
  const TProcessResult run = Cli({"benchmark", "--repeat", "2", "--json", "RoundDoubleRTL"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const json document = ParseJson(run);
  EXPECT_EQ(document["repeat"], 2);
  const json& r = document["results"][0];
  ASSERT_EQ(r["runs"].size(), 2u);
  // The order of the runs is the order in which they were made, not sorted by time, so the test
  // picks the smaller and the larger itself.
  const double a = r["runs"][0]["nsPerConversion"], b = r["runs"][1]["nsPerConversion"];
  EXPECT_DOUBLE_EQ(r["nsPerConversion"]["min"].get<double>(), std::min(a, b));
  EXPECT_DOUBLE_EQ(r["nsPerConversion"]["max"].get<double>(), std::max(a, b));
  EXPECT_DOUBLE_EQ(r["nsPerConversion"]["median"].get<double>(), (a + b) / 2);
  EXPECT_EQ(r["figure"], r["runs"][1]["figure"]);  // the last run's figure
}

// A routine that rounds wrongly can still be timed: a benchmark gives no verdict, so the status is
// 0. The steps match those of RoundSingleRTL under extended/nearest, 23915694, since they follow
// from the width and the control word, not from the routine.
TEST_F(CliBenchmark, TestOnlyCandidateRunsThroughItsSlot) {
  const TProcessResult run = TestCli({"benchmark", "--json", "TruncatingSingle"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const json document = ParseJson(run);
  EXPECT_EQ(document["results"][0]["label"], "TruncatingSingle");
  EXPECT_EQ(document["results"][0]["steps"], 23915694);
  EXPECT_EQ(document["results"][0]["quotient"], -1);
}

// ---- convert ---------------------------------------------------------------------------------

struct ConvertCase {
  // Everything after the word "convert", which the test puts in front. A "--" ends the options, so
  // that a negative number such as -2.5 is read as the value.
  std::vector<std::string> arguments;
  const char* head;    // the operand as the routines got it, as the first line names it
  const char* result;  // every candidate of the width and the reference agree
};

class CliConvert : public X87Test, public ::testing::WithParamInterface<ConvertCase> {};

// The candidates of the head's width, then that width's reference.
std::vector<std::string> ConvertLines(const ConvertCase& c) {
  // Expected output is built from the head alone: that text, one line for each candidate of the
  // width, then the reference, all with the same result.
  const std::string head = c.head;
  std::vector<std::string> lines{head};
  // A generic lambda, so that one body serves the candidate list of each width.
  const auto add = [&](const auto& candidates, std::string_view reference) {
    for (const auto& candidate : candidates) lines.push_back(ReportLine(candidate.label, c.result));
    lines.push_back(ReportLine(reference, c.result));
  };
  // The width is taken from the head's first word and not from the arguments, because a bit
  // pattern sets the width without --width: 0x3FC00000 runs the Single routines. A head that names
  // neither Extended nor Double counts as Single.
  if (head.starts_with("Extended"))
    add(ExtendedCandidates, ReferenceExtendedLabel);
  else if (head.starts_with("Double"))
    add(DoubleCandidates, ReferenceDoubleLabel);
  else
    add(SingleCandidates, ReferenceSingleLabel);
  return lines;
}

TEST_P(CliConvert, EveryCandidateOfTheWidthAndTheReference) {
  std::vector<std::string> arguments{"convert"};
  arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  const TProcessResult run = Cli(arguments);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The comparison is exact, so a candidate that is left out, printed twice or in disagreement
  // with the reference fails the row.
  EXPECT_EQ(Lines(run.out), ConvertLines(GetParam()));
}

// Ties go to the even neighbour: 2.5 gives 2 and -2.5 gives -2. Precision single leaves the
// operand's bits alone, as the two rows for 65541.7142857143 show. The lowest integer appears with
// two meanings: -9223372036854775808 converts exactly and raises no flag, while 1e19 gives the
// same integer with the invalid flag, so only the flag tells them apart. For 0.49999999999999994,
// adding one half and truncating in Double arithmetic would give 1; the right answer is 0.
INSTANTIATE_TEST_SUITE_P(
    Probe, CliConvert,
    ::testing::Values(
        ConvertCase{
            {"65541.7142857143"},
            "Extended 0x400F8002DB6DB6DB7591 (65541.7142857143) under extended/nearest, every exception masked:",
            "65542\tinexact"},
        ConvertCase{{"2.5"},
                    "Extended 0x4000A000000000000000 (2.5) under extended/nearest, every exception masked:",
                    "2\tinexact"},
        ConvertCase{{"--", "-2.5"},
                    "Extended 0xC000A000000000000000 (-2.5) under extended/nearest, every exception masked:",
                    "-2\tinexact"},
        ConvertCase{{"--rounding", "up", "2.1"},
                    "Extended 0x40008666666666666666 (2.1) under extended/up, every exception masked:",
                    "3\tinexact"},
        ConvertCase{{"--rounding", "down", "--", "-2.1"},
                    "Extended 0xC0008666666666666666 (-2.1) under extended/down, every exception masked:",
                    "-3\tinexact"},
        ConvertCase{{"--rounding", "truncate", "--", "-2.9"},
                    "Extended 0xC000B99999999999999A (-2.9) under extended/truncate, every exception masked:",
                    "-2\tinexact"},
        ConvertCase{{"--precision", "single", "65541.7142857143"},
                    "Extended 0x400F8002DB6DB6DB7591 (65541.7142857143) under single/nearest, every exception masked:",
                    "65542\tinexact"},
        ConvertCase{
            {" 7 "}, "Extended 0x4001E000000000000000 (7) under extended/nearest, every exception masked:", "7\tnone"},
        ConvertCase{
            {"--", "-9223372036854775808"},
            "Extended 0xC03E8000000000000000 (-9223372036854775808) under extended/nearest, every exception masked:",
            "-9223372036854775808\tnone"},
        // Out of the 64-bit range, infinities and NaNs: the integer indefinite and the invalid flag.
        ConvertCase{{"1e19"},
                    "Extended 0x403E8AC7230489E80000 (1e+19) under extended/nearest, every exception masked:",
                    "-9223372036854775808\tinvalid"},
        // 2^63 - 1/2 is an Extended; up, it rounds to 2^63.
        ConvertCase{
            {"--rounding", "up", "9223372036854775807.5"},
            "Extended 0x403DFFFFFFFFFFFFFFFF (9223372036854775807.5) under extended/up, every exception masked:",
            "-9223372036854775808\tinvalid"},
        ConvertCase{{"0x43E0000000000000", "--width", "double"},
                    "Double 0x43E0000000000000 (9223372036854775808) under extended/nearest, every exception masked:",
                    "-9223372036854775808\tinvalid"},
        // The bits give the width without --width.
        ConvertCase{{"0x43DFFFFFFFFFFFFF"},
                    "Double 0x43DFFFFFFFFFFFFF (9223372036854774784) under extended/nearest, every exception masked:",
                    "9223372036854774784\tnone"},
        ConvertCase{
            {"0x3FC00000"}, "Single 0x3FC00000 (1.5) under extended/nearest, every exception masked:", "2\tinexact"},
        ConvertCase{
            {"0xbfff8000000000000001"},
            "Extended 0xBFFF8000000000000001 (-1.0000000000000000001) under extended/nearest, every exception masked:",
            "-1\tinexact"},
        ConvertCase{{"--width", "single", "inf"},
                    "Single 0x7F800000 (inf) under extended/nearest, every exception masked:",
                    "-9223372036854775808\tinvalid"},
        ConvertCase{{"--width", "double", "--", "-inf"},
                    "Double 0xFFF0000000000000 (-inf) under extended/nearest, every exception masked:",
                    "-9223372036854775808\tinvalid"},
        ConvertCase{{"nan"},
                    "Extended 0x7FFFC000000000000000 (nan) under extended/nearest, every exception masked:",
                    "-9223372036854775808\tinvalid"},
        ConvertCase{{"--width", "double", "snan"},
                    "Double 0x7FF4000000000000 (nan) under extended/nearest, every exception masked:",
                    "-9223372036854775808\tinvalid"},
        ConvertCase{{"--width", "single", "snan"},
                    "Single 0x7FA00000 (nan) under extended/nearest, every exception masked:",
                    "-9223372036854775808\tinvalid"},
        // Decimal text is rounded once, to the width: through an Extended this text would be the
        // tie 1 + 2^-24 and round to even, 1.
        ConvertCase{{"--width", "single", "--rounding", "up", "1.0000000596046447753906251"},
                    "Single 0x3F800001 (1.0000001) under extended/up, every exception masked:",
                    "2\tinexact"},
        ConvertCase{{"--width", "double", "0.49999999999999994"},
                    "Double 0x3FDFFFFFFFFFFFFF (0.49999999999999994) under extended/nearest, every exception masked:",
                    "0\tinexact"}),
    [](const auto& info) { return ArgumentsName(info.index, info.param.arguments); });

TEST(CliConvertErrors, RejectedTextGivesTheWindowsMessage) {
  // Some messages are given in full and some in part, since they are searched for within stderr. A
  // null message marks text that must be accepted.
  struct Case {
    std::vector<std::string> arguments;
    const char* message;  // nullptr: accepted
  };
  // "1e" is accepted (exponent digits are optional); "1,5" is not with a point as separator.
  const Case cases[] = {
      {{"abc"}, "'abc' is not a valid floating point value"},
      {{"1,5"}, "'1,5' is not a valid floating point value"},
      {{""}, "'' is not a valid floating point value"},
      {{"1e"}, nullptr},
      {{"infinity"}, "'infinity' is not a valid floating point value"},
      // Beyond the width's range: the window's message, as for an Extended.
      {{"--width", "single", "1e39"}, "'1e39' is not a valid floating point value"},
      {{"--width", "double", "1e309"}, "'1e309' is not a valid floating point value"},
      {{"0x3FF"}, "'0x3FF' is not a bit pattern: 0x and 8, 16 or 20 hex digits (a Single, a Double, an Extended)"},
      {{"0x3FF000000000000G"}, "is not a bit pattern"},
      {{"0x-3FF00000"}, "is not a bit pattern"},
      {{"--width", "single", "0x43E0000000000000"},
       "'0x43E0000000000000' has 16 hex digits, the bits of a Double, not of a Single"},
      {{"--width", "quad", "1"}, "--width: quad not in {single,double,extended}"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"convert"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const TProcessResult run = Cli(arguments);
    // Names the last argument in a failure message. That is the value itself in most rows, though
    // not where an option comes last.
    SCOPED_TRACE(c.arguments.back());
    // An accepted text has no message to look for, so the loop goes on before the checks on
    // refusals, which would dereference the null pointer.
    if (!c.message) {
      EXPECT_EQ(run.exitStatus, 0) << run.err;
      continue;
    }
    EXPECT_EQ(run.exitStatus, 2);
    // A refused value leaves stdout empty: not even the head line that names the operand may
    // appear before the error.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.err.starts_with("roundbench-cli: ")) << run.err;
  }
}

TEST(CliConvertLocale, ReadsTheUsersDecimalSeparator) {
#ifndef ROUNDBENCH_TEST_LOCALE_DIR
  GTEST_SKIP() << "no de_DE.UTF-8 test locale was generated";
#else
  // LOCPATH points the C library at the locale generated for the tests, so the system needs no
  // German locale of its own. The macro is a string literal and joins the text before it at
  // compile time.
  const TProcessOptions german{.environment = {"LOCPATH=" ROUNDBENCH_TEST_LOCALE_DIR, "LC_ALL=de_DE.UTF-8"},
                               .stderrIsTerminal = false};
  // The text is rounded straight to the chosen width, so the separator is tried with each of the
  // three.
  for (const char* width : {"extended", "double", "single"}) {
    SCOPED_TRACE(width);
    const TProcessResult comma = Cli({"convert", "--width", width, "1,5"}, german);
    EXPECT_EQ(comma.exitStatus, 0) << comma.err;
    const std::vector<std::string> lines = Lines(comma.out);
    ASSERT_FALSE(lines.empty());
    // The user's separator applies to what is read, not to what is printed: "1,5" goes in and the
    // head still shows 1.5 with a point.
    EXPECT_NE(lines[0].find("(1.5)"), std::string::npos) << lines[0];
    // Starts at 1 to skip the head. The tie 1.5 goes to the even neighbour 2, and the result is
    // inexact in every width.
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_TRUE(lines[i].ends_with("\t2\tinexact")) << lines[i];

    // In this locale the point is no decimal separator, and the text is refused rather than read
    // as 1.5 or 15.
    const TProcessResult point = Cli({"convert", "--width", width, "1.5"}, german);
    EXPECT_EQ(point.exitStatus, 2);
    EXPECT_EQ(point.err, "roundbench-cli: '1.5' is not a valid floating point value\n");
  }
#endif
}

// ---- arguments, help, progress ---------------------------------------------------------------

struct RefusalCase {
  std::vector<std::string> arguments;
  const char* message;  // part of the message on stderr
};

// These runs compare only text and exit status and compute nothing in this process, so the plain
// parameterised fixture is enough and X87Test is not needed.
class CliRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CliRefusal, ExitsTwoWithAMessageAndNoOutput) {
  const TProcessResult run = Cli(GetParam().arguments);
  // Status 2 separates a refused command line from a failed verdict, which exits with 1. The empty
  // stdout checked next shows that no result was printed before the refusal.
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
}

// Labels must match in case, so roundsingleibis is unknown. The numeric rows sit just outside
// their ranges, such as 0 threads and 4097 threads for 1 to 4096, or use a form that is refused
// although it names a number: 1.5, 1e3, +2. The upper limit for --max-disagreements is 2^64 - 1
// and the one for --stride is 2^32.
INSTANTIATE_TEST_SUITE_P(
    BadArguments, CliRefusal,
    ::testing::Values(
        RefusalCase{{}, "a command is required: validate, benchmark, convert, rank, compare, merge or unit"},
        RefusalCase{{"frobnicate"}, "frobnicate"},
        RefusalCase{{"validate", "--precision", "quad"}, "--precision: quad not in {single,double,extended}"},
        RefusalCase{{"benchmark", "--rounding", "sideways"}, "--rounding: sideways not in {nearest,down,up,truncate}"},
        RefusalCase{{"validate", "--precision"}, "--precision"},
        RefusalCase{{"validate", "RoundExtendedTern3"},
                    "unknown label 'RoundExtendedTern3': choose from RoundExtendedTern2, "},
        // The reference runs are benchmark labels only.
        RefusalCase{{"validate", "RoundDoubleRTL"}, "unknown label 'RoundDoubleRTL'"},
        RefusalCase{{"benchmark", "RoundDoubleTern2", "roundsingleibis"}, "unknown label 'roundsingleibis'"},
        // Test-only candidates exist only in the test build.
        RefusalCase{{"validate", "TruncatingExtended"}, "unknown label 'TruncatingExtended'"},
        RefusalCase{{"validate", "--matrix", "--precision", "single"}, "--precision excludes --matrix"},
        RefusalCase{{"validate", "--matrix", "--rounding", "up"}, "--rounding excludes --matrix"},
        RefusalCase{{"validate", "--bogus"}, "--bogus"}, RefusalCase{{"validate", "--repeat", "2"}, "--repeat"},
        RefusalCase{{"benchmark", "--repeat", "0"}, "--repeat: '0' is not a whole number from 1 to 1000000"},
        RefusalCase{{"benchmark", "--repeat", "many"}, "--repeat"}, RefusalCase{{"benchmark", "--matrix"}, "--matrix"},
        RefusalCase{{"convert"}, "VALUE is required"}, RefusalCase{{"convert", "1", "2"}, "not expected: 2"},
        RefusalCase{{"convert", "--json", "1"}, "--json"},
        // Numbers are checked on their text, the range named; --cpu and --threads too.
        RefusalCase{{"benchmark", "--cpu", "1.5", "RoundSingleRTL"},
                    "--cpu: '1.5' is not a whole number from 0 to 1023"},
        RefusalCase{{"rank", "--cpu", "-1"}, "--cpu: '-1' is not a whole number from 0 to 1023"},
        RefusalCase{{"unit", "--threads", "0"}, "--threads: '0' is not a whole number from 1 to 4096"},
        RefusalCase{{"unit", "-j", "4097"}, "--threads: '4097' is not a whole number from 1 to 4096"},
        RefusalCase{{"validate", "-j", "0", "--cases", "edges"}, "--threads: '0' is not a whole number from 1 to 4096"},
        RefusalCase{{"validate", "--cases", "edges", "--max-disagreements", "-1"},
                    "--max-disagreements: '-1' is not a whole number from 0 to 18446744073709551615"},
        RefusalCase{{"validate", "--exhaustive", "--max-disagreements", "3"}, "--max-disagreements"},
        RefusalCase{{"validate", "--time-limit", "1e3"}, "--time-limit: '1e3' is not a whole number from 1 to 86400"},
        RefusalCase{{"validate", "--exhaustive", "--stride", "+2"},
                    "--stride: '+2' is not a whole number from 1 to 4294967296"},
        RefusalCase{{"rank", "--seconds", "nan"}, "--seconds: 'nan' is not a number from 0 to 3600"},
        // An empty value (a script's "$FILE" with FILE unset) is refused, never taken as not given.
        RefusalCase{{"validate", "--cases-file", "", "RoundDoubleIbis"}, "--cases-file: the value is empty"},
        RefusalCase{{"validate", "--cases", "random", "--shard", ""}, "--shard: the value is empty"},
        RefusalCase{{"validate", "--cases", "edges", "--write", ""}, "--write: the value is empty"},
        RefusalCase{{"validate", "--junit", ""}, "--junit: the value is empty"},
        RefusalCase{{"rank", "--html", ""}, "--html: the value is empty"},
        RefusalCase{{"unit", "--cases-dir", ""}, "--cases-dir: the value is empty"},
        RefusalCase{{"unit", "--write", ""}, "--write: the value is empty"},
        RefusalCase{{"validate", "--load", ""}, "--load: the value is empty"},
        RefusalCase{{"merge", ""}, "PART: the value is empty"},
        RefusalCase{{"compare", "a.json", "--", ""}, "NEW: the value is empty"}),
    [](const auto& info) { return ArgumentsName(info.index, info.param.arguments); });

// Output that cannot be written (a full disk) is a failure, never exit status 0: the help too.
TEST(CliOutput, AnUnwritableStdoutIsAnError) {
  // The list covers the different kinds of output: verdict lines, JSON, a conversion, the version
  // and each form of the help. Any of them could otherwise lose its text and still report success.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"validate", "RoundSingleTern2"},
        std::vector<std::string>{"validate", "--json", "RoundSingleTern2"}, std::vector<std::string>{"convert", "2.5"},
        std::vector<std::string>{"--version"}, std::vector<std::string>{"--help"},
        std::vector<std::string>{"--help-all"}, std::vector<std::string>{"validate", "--help"},
        std::vector<std::string>{"benchmark", "--help"}, std::vector<std::string>{"convert", "--help"}}) {
    // Every write to /dev/full fails with "no space left on device". Only stdout is sent there, so
    // the message on stderr can still be read.
    std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" >/dev/full", ROUNDBENCH_CLI};
    // Appended after the executable, which the shell takes as $0, so these become "$@" in the
    // order given.
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    const TProcessResult run = RunProcess("/bin/sh", shell, {{"LC_ALL=C"}});
    SCOPED_TRACE(arguments.back());
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find("roundbench-cli: cannot write the output"), std::string::npos) << run.err;
  }
}

// --help is the summary a newcomer reads first: on one screen of a terminal (23 lines of 79
// columns, the prompt below), every command of the whole text on a line of its own, and where to
// read more.
// -o FILE: the command's output goes to FILE, put in place whole once the command has ended,
// whatever the verdict; a path that cannot be written is refused before any work, and a command
// that ends in an error leaves the file as it was.
TEST(CliOutput, TheOutputOptionWritesTheFileWhole) {
  // The process id keeps test processes that run at the same time from writing to each other's
  // file.
  const std::string path = testing::TempDir() + "rb_output_" + std::to_string(getpid()) + ".txt";
  // The run without -o supplies the text that the file must hold. Its output does not depend on
  // timing, so the two runs can be compared byte for byte.
  const TProcessResult plain = Cli({"validate", "--cases", "edges", "RoundSingleTern2", "RoundDoubleIbis"});
  ASSERT_EQ(plain.exitStatus, 0) << plain.err;

  const TProcessResult written =
      Cli({"validate", "-o", path, "--cases", "edges", "RoundSingleTern2", "RoundDoubleIbis"});
  EXPECT_EQ(written.exitStatus, 0) << written.err;
  // With -o the output goes to the file instead of stdout, not to both.
  EXPECT_EQ(written.out, "");
  std::ifstream file(path);
  const std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  EXPECT_EQ(content, plain.out);

  // A refusal after the options were read: no work, the old file kept.
  const TProcessResult refused = Cli({"validate", "--output", path, "NoSuchLabel"});
  // The unknown label is found only after --output has been read, the moment at which a file
  // opened too early would already have been emptied.
  EXPECT_EQ(refused.exitStatus, 2);
  std::ifstream again(path);
  // The file is read afresh through a second stream, and it must still hold the output of the
  // earlier run.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>()), plain.out);
  std::remove(path.c_str());

  // The folder does not exist, so no file can be created. The message gives the path and the
  // system's own reason, and no conversion result appears on stdout.
  const TProcessResult unwritable = Cli({"convert", "-o", "/nonexistent-folder/out.txt", "2.5"});
  EXPECT_EQ(unwritable.exitStatus, 2);
  EXPECT_EQ(unwritable.out, "");
  EXPECT_EQ(unwritable.err, "roundbench-cli: cannot write /nonexistent-folder/out.txt: No such file or directory\n");
}

TEST(CliHelp, TheSummaryFitsOneScreenAndNamesEveryCommand) {
  const TProcessResult all = Cli({"--help-all"});
  ASSERT_EQ(all.exitStatus, 0);
  std::vector<std::string> commands;
  // Starts at the heading, so that single words on a line earlier in the help are not taken for
  // commands. If the heading is absent, substr gets npos and throws, which fails the test.
  const std::string after = all.out.substr(all.out.find("\nSubcommands:\n"));
  // With the multiline flag, ^ and $ match at each line and not just at the ends of the text. A
  // command is a lower-case word alone on its line with no indent.
  const std::regex name("^([a-z][a-z0-9-]*)$", std::regex::multiline);
  for (auto it = std::sregex_iterator(after.begin(), after.end(), name); it != std::sregex_iterator(); ++it)
    commands.push_back((*it)[1]);
  // The count guards the loop below, which would pass without checking anything if the pattern
  // found no command. Adding a command means changing this number.
  ASSERT_EQ(commands.size(), 7u) << all.out;

  const TProcessResult run = Cli({"--help"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = Lines(run.out);
  EXPECT_LE(lines.size(), 23u) << run.out;
  for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
  for (const std::string& command : commands) {
    // The space after the name keeps a command from matching a longer one that begins with the
    // same letters.
    const auto listed = std::count_if(lines.begin(), lines.end(),
                                      [&](const std::string& line) { return line.starts_with("  " + command + " "); });
    EXPECT_EQ(listed, 1) << command << "\n" << run.out;
  }
  for (const char* more : {"COMMAND --help", "--help-all", "man roundbench-cli", "-o FILE", "-q"})
    EXPECT_NE(run.out.find(more), std::string::npos) << more;
  // The summary must be less than a tenth of the whole text, so it cannot grow back into a second
  // copy of it.
  EXPECT_LT(run.out.size() * 10, all.out.size()) << "the summary is the whole text again";
}

TEST(CliHelp, DescribesEveryCommandAndOption) {
  const TProcessResult run = Cli({"--help-all"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  for (const char* word : {"validate", "benchmark", "convert", "--precision", "--rounding", "--matrix", "--verbose",
                           "--json", "--repeat", "LABEL", "VALUE", "RoundExtendedRTL", "Exit status"})
    EXPECT_NE(run.out.find(word), std::string::npos) << word;

  const TProcessResult validateHelp = Cli({"validate", "--help"});
  EXPECT_EQ(validateHelp.exitStatus, 0);
  EXPECT_NE(validateHelp.out.find("--matrix"), std::string::npos);
  // --repeat belongs to benchmark, so its absence shows that a command's help lists that command's
  // options and not those of every command.
  EXPECT_EQ(validateHelp.out.find("--repeat"), std::string::npos);
  // What an option excludes, in the order the options were added, not as their addresses fall.
  EXPECT_NE(validateHelp.out.find("--exhaustive Excludes: --precision --rounding --matrix --verbose --sweeps-only"),
            std::string::npos)
      << validateHelp.out;
}

// The version of the project() line, on one line of stdout, whatever else the line holds.
TEST(CliVersion, PrintsTheProjectVersionAndRunsNothing) {
  // In the second form a command follows --version. It must not run, so no verdict line may join
  // the version on stdout.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--version"}, std::vector<std::string>{"--version", "validate"}}) {
    const TProcessResult run = Cli(arguments);
    // The number of arguments, 1 or 2, tells the two forms apart in a failure message.
    SCOPED_TRACE(arguments.size());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.out, "roundbench-cli " ROUNDBENCH_PROJECT_VERSION "\n");
    EXPECT_EQ(run.err, "");
  }
}

TEST(CliProgress, ShownOnATerminalOnly) {
  // Only stderr is a terminal here. For validate that is enough to show progress, while stdout
  // carries just the report line.
  const TProcessResult onTerminal =
      Cli({"validate", "RoundSingleTern2"}, {.environment = {}, .stderrIsTerminal = true});
  EXPECT_EQ(onTerminal.exitStatus, 0);
  EXPECT_EQ(onTerminal.out, "RoundSingleTern2\tPassed\n");
  EXPECT_NE(onTerminal.err.find("validate 1/1: RoundSingleTern2 under extended/nearest"), std::string::npos)
      << onTerminal.err;
  // The line is erased before the program ends.
  EXPECT_TRUE(onTerminal.err.ends_with("\r\033[K")) << onTerminal.err;

  // The timed commands show it only when stdout is a terminal too, with the time left.
  const TProcessResult benchmark = Cli({"benchmark", "--repeat", "2", "RoundSingleRTL"},
                                       {.environment = {}, .stderrIsTerminal = true, .stdoutIsTerminal = true});
  // The text after "about " is the time left, which varies from run to run, so the match stops
  // there.
  EXPECT_NE(benchmark.err.find("benchmark 1/1: RoundSingleRTL run 2/2, about "), std::string::npos) << benchmark.err;
  EXPECT_TRUE(benchmark.out.starts_with("RoundSingleRTL\t")) << benchmark.out;
  const TProcessResult collected =
      Cli({"benchmark", "--repeat", "2", "RoundSingleRTL"}, {.environment = {}, .stderrIsTerminal = true});
  // With stdout collected rather than shown, a benchmark prints no progress even though stderr is
  // a terminal; validate, in the first run above, does.
  EXPECT_EQ(collected.err.find("benchmark 1/1"), std::string::npos) << collected.err;

  // With neither stream a terminal, stderr stays empty, so a script that treats any text there as
  // trouble sees none after a pass.
  const TProcessResult piped = Cli({"validate", "RoundSingleTern2"});
  EXPECT_EQ(piped.err, "");
}

}  // namespace
