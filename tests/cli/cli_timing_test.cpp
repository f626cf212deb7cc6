// End-to-end: what `benchmark --repeat` and `--cpu` add to the output, and the warnings.
#include <algorithm>
#include <regex>

#include <sched.h>

#include "cli_test_support.h"
#include "harness/machine/cpu_affinity.h"
#include "harness/machine/cpu_governor.h"
#include "harness/machine/machine_context.h"
#include "harness/timing/loop_timing.h"

namespace {

constexpr const char* Number = R"((-?\d+\.\d{3}))";

std::string Spread(const char* unit) {
  return std::string("min ") + Number + " median " + Number + " max " + Number + " " + unit;
}

// min <= median <= max for the spreads matched from m[first] on.
void ExpectOrdered(const std::smatch& m, int first, int spreads) {
  for (int i = first; i < first + 3 * spreads; i += 3) {
    EXPECT_LE(std::stod(m[i]), std::stod(m[i + 1])) << m[0];
    EXPECT_LE(std::stod(m[i + 1]), std::stod(m[i + 2])) << m[0];
  }
}

// The machine warnings the program must give for benchmarks on `cpus`.
std::vector<std::string> ExpectedMachineWarnings(const std::vector<int>& cpus) {
  std::vector<std::string> warnings;
  if (auto governor = GovernorWarning(ReadGovernors(cpus))) warnings.push_back(*governor);
  if (!HasInvariantTsc()) warnings.push_back("the TSC is not invariant: its ticks need not follow the time");
  return warnings;
}

void ExpectWarnings(const TProcessResult& run, const std::vector<std::string>& warnings) {
  for (const auto& warning : warnings)
    EXPECT_NE(run.err.find("roundbench-cli: warning: " + warning + "\n"), std::string::npos) << run.err;
  if (warnings.empty()) {
    EXPECT_EQ(run.err.find("governor"), std::string::npos) << run.err;
  }
}

TEST(CliTiming, RepeatAddsTheCostLessTheLoopAndTheFixedArgumentLines) {
  const TProcessResult run = Cli({"benchmark", "--repeat", "2", "RoundSingleTern2", "RoundDoubleRTL"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 6u) << run.out;
  // Below resolution when a repetition's difference is not above zero (the reference's FISTP
  // overlaps the loop's own work).
  const std::regex lessTheLoop(
      "  per conversion less the loop: (?:" + Spread("ns, ") + Spread("TSC ticks") +
      R"(|below resolution \(every repetition up to (\d+\.\d{3}) ns, (\d+\.\d{3}) TSC ticks\)))" +
      R"( \(the loop alone: median )" + Number + " ns, " + Number + R"( ticks per step\))");
  const std::regex fixed("  fixed argument 1234.5677: " + Spread("ns, ") + Spread("TSC ticks per conversion"));
  for (std::size_t i = 0; i < lines.size(); i += 3) {
    EXPECT_TRUE(std::regex_match(lines[i], std::regex(R"(Round\w+\t\d+\tns per conversion: .*)"))) << lines[i];
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i + 1], m, lessTheLoop)) << lines[i + 1];
    if (m[1].matched) {
      ExpectOrdered(m, 1, 2);
      EXPECT_GT(std::stod(m[1]), 0);
    }
    EXPECT_GT(std::stod(m[9]), 0);  // the loop alone takes time
    ASSERT_TRUE(std::regex_match(lines[i + 2], m, fixed)) << lines[i + 2];
    ExpectOrdered(m, 1, 2);
    EXPECT_GT(std::stod(m[1]), 0);
  }
  ExpectWarnings(run, ExpectedMachineWarnings(AllowedCpus()));

  // Without --repeat the lines are the window's alone.
  const TProcessResult plain = Cli({"benchmark", "RoundSingleTern2"});
  EXPECT_EQ(plain.exitStatus, 0) << plain.err;
  EXPECT_TRUE(std::regex_match(plain.out, std::regex("RoundSingleTern2\t\\d+\n"))) << plain.out;
}

// The loops follow the control word: the baseline and the fixed-argument loop make the sweep's
// steps, and the cost less the loop is the difference of the spans shown.
TEST(CliTiming, JsonGivesEveryLoopOfEveryRepetition) {
  const TProcessResult run =
      Cli({"benchmark", "--repeat", "2", "--json", "--precision", "single", "--rounding", "up", "RoundDoubleIbis"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const json document = ParseJson(run);
  EXPECT_TRUE(document["cpu"].is_null());
  std::vector<std::string> warnings = ExpectedMachineWarnings(AllowedCpus());
  for (const auto& warning : document["warnings"])
    if (warning.get<std::string>().find("repeated runs differ") != std::string::npos) warnings.push_back(warning);
  EXPECT_EQ(document["warnings"], json(warnings));
  ExpectWarnings(run, warnings);

  const json& timing = document["results"][0]["conversionTiming"];
  ASSERT_EQ(timing["runs"].size(), 2u);
  for (const json& r : timing["runs"]) {
    EXPECT_EQ(r["sweep"]["steps"], 23710300);
    EXPECT_EQ(r["sweep"]["conversions"], 2 * 23710300);
    EXPECT_EQ(r["baseline"]["steps"], 23710300);
    EXPECT_EQ(r["baseline"]["conversions"], 0);
    EXPECT_EQ(r["fixedArgument"]["steps"], 23710300);
    EXPECT_EQ(r["fixedArgument"]["conversions"], 2 * 23710300);
    const double conversions = 2 * 23710300.0;
    EXPECT_DOUBLE_EQ(r["fixedTicksPerConversion"].get<double>(),
                     r["fixedArgument"]["ticks"].get<double>() / conversions);
  }
  // The median of the repetitions' differences, or below resolution when either is not above zero.
  double cost[2];
  for (int i = 0; i < 2; ++i) {
    const json& r = timing["runs"][i];
    cost[i] = (r["sweep"]["nanoseconds"].get<double>() - r["baseline"]["nanoseconds"].get<double>()) /
              r["sweep"]["conversions"].get<double>();
  }
  const json& lessTheLoop = timing["lessTheLoop"]["nsPerConversion"];
  if (std::min(cost[0], cost[1]) > 0) {
    EXPECT_EQ(lessTheLoop["belowResolution"], false);
    EXPECT_DOUBLE_EQ(lessTheLoop["median"].get<double>(), (cost[0] + cost[1]) / 2);
  } else {
    EXPECT_EQ(lessTheLoop["belowResolution"], true);
    EXPECT_DOUBLE_EQ(lessTheLoop["upTo"].get<double>(), std::max({cost[0], cost[1], 0.0}));
  }
  EXPECT_EQ(timing["fixedArgument"]["value"].get<float>(), FixedArgument);

  const TProcessResult plain = Cli({"benchmark", "--json", "RoundDoubleIbis"});
  EXPECT_FALSE(ParseJson(plain)["results"][0].contains("conversionTiming"));
}

// Each machine warning once per run, in rank and benchmark alike, and none at all with --quiet,
// which leaves them in the JSON.
TEST(CliTiming, MachineWarningsOncePerRunAndNoneWhenQuiet) {
  const std::vector<std::string> expected = ExpectedMachineWarnings(AllowedCpus());
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"rank", "--rounds", "12", "--json", "RoundSingleRTL", "RoundSingleTern2"},
        std::vector<std::string>{"benchmark", "--repeat", "2", "--json", "RoundSingleRTL"}}) {
    const TProcessResult run = Cli(arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    for (const std::string& warning : expected) {
      const std::string line = "roundbench-cli: warning: " + warning + "\n";
      const std::size_t first = run.err.find(line);
      EXPECT_NE(first, std::string::npos) << run.err;
      EXPECT_EQ(run.err.find(line, first + 1), std::string::npos) << run.err;
    }
    std::vector<std::string> quietArguments = arguments;
    quietArguments.insert(quietArguments.begin() + 1, "--quiet");
    const TProcessResult quiet = Cli(quietArguments);
    ASSERT_EQ(quiet.exitStatus, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    const json warnings = ParseJson(quiet)["warnings"];
    for (const std::string& warning : expected)
      EXPECT_NE(std::ranges::find(warnings, json(warning)), warnings.end()) << warnings;
  }
}

// benchmark's own example, five repetitions of two routines far apart: too few for the signed-rank
// test to reach its level at all, said as such, never "indistinguishable".
TEST(CliTiming, TooFewRepetitionsAreNotCalledIndistinguishable) {
  const TProcessResult run = Cli({"benchmark", "--repeat", "5", "RoundSingleRTL", "RoundSingleTern2"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out.find("indistinguishable"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(": too few repetitions to test (6 needed), "), std::string::npos) << run.out;
  EXPECT_TRUE(std::regex_search(run.out, std::regex(R"(\n  ranking: RoundSingle\w+ \? RoundSingle\w+\n)"))) << run.out;
}

// Rank's trials in fresh worker processes, each on another of the CPUs the program may run on
// (all on the one --cpu names): each round knows its process, and each ratio's interval is the
// one a rerun falls in; with one process the lines and the JSON say so.
TEST(CliTiming, RankSamplesSeveralProcesses) {
  const TProcessResult run = Cli({"rank", "--rounds", "24", "--json", "RoundDoubleTern2"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  json document = ParseJson(run);
  const std::vector<int> allowed = AllowedCpus();
  std::vector<int> cpus = document["processCpus"].get<std::vector<int>>();
  ASSERT_EQ(cpus.size(), 4u);
  for (int cpu : cpus) EXPECT_TRUE(std::ranges::binary_search(allowed, cpu)) << cpu;
  std::ranges::sort(cpus);
  EXPECT_EQ(std::ranges::unique(cpus).begin() - cpus.begin(), std::min<std::ptrdiff_t>(4, std::ssize(allowed)));
  const TProcessResult pinned =
      Cli({"rank", "--rounds", "12", "--json", "--cpu", std::to_string(allowed.back()), "RoundDoubleTern2"});
  ASSERT_EQ(pinned.exitStatus, 0) << pinned.err;
  EXPECT_EQ(ParseJson(pinned)["processCpus"], json(std::vector<int>(2, allowed.back())));
  for (const json& ranking : document["rankings"]) {
    std::vector<int> processes = ranking["perRoundProcess"].get<std::vector<int>>();
    ASSERT_EQ(processes.size(), 24u);
    EXPECT_TRUE(std::ranges::is_sorted(processes));
    EXPECT_EQ(processes.front(), 0);
    EXPECT_EQ(processes.back(), 3);
    const json& ratios = ranking["ratios"];
    const auto named = std::ranges::find(ratios, json("RoundDoubleTern2"), [](const json& r) { return r["label"]; });
    ASSERT_NE(named, ratios.end());
    const json& tern2 = *named;
    EXPECT_EQ(tern2["interval"], "rerun");
    EXPECT_EQ(tern2["processes"], 4);
    EXPECT_GE(tern2["processSpread"].get<double>(), 0);
    EXPECT_NEAR(tern2["beyond"]["percent"].get<double>(), (tern2["median"].get<double>() - 1) * 100, 1e-9);
  }
  const TProcessResult one = Cli({"rank", "--rounds", "6", "--processes", "1", "RoundDoubleTern2"});
  ASSERT_EQ(one.exitStatus, 0) << one.err;
  EXPECT_TRUE(std::regex_search(
      one.out,
      std::regex(
          R"(\n  RoundDoubleTern2\t\d+\.\d{3}x the reference \(\d+\.\d{3} to \d+\.\d{3} within one process\), )")))
      << one.out;
  const TProcessResult refused = Cli({"rank", "--processes", "0"});
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_NE(refused.err.find("--processes"), std::string::npos) << refused.err;
}

// Restores the test process's affinity, which the child inherits.
class CliCpu : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(sched_getaffinity(0, sizeof saved_, &saved_), 0); }
  void TearDown() override { sched_setaffinity(0, sizeof saved_, &saved_); }
  cpu_set_t saved_;
};

TEST_F(CliCpu, PinsToAnAllowedCpu) {
  const int cpu = AllowedCpus().back();
  const TProcessResult run = Cli({"benchmark", "--cpu", std::to_string(cpu), "--json", "RoundSingleRTL"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const json document = ParseJson(run);
  EXPECT_EQ(document["cpu"], cpu);
  // The governor that matters is the one of the CPU pinned to.
  EXPECT_EQ(document["warnings"], json(ExpectedMachineWarnings({cpu})));
  ExpectWarnings(run, ExpectedMachineWarnings({cpu}));
}

TEST_F(CliCpu, RefusesACpuItMayNotRunOn) {
  const std::vector<int> allowed = AllowedCpus();
  for (int cpu : {-1, allowed.back() + 1, 99999}) {
    const TProcessResult run = Cli({"benchmark", "--cpu", std::to_string(cpu), "RoundSingleRTL"});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    // What no CPU set can name is refused as a number out of range.
    EXPECT_EQ(run.err, cpu >= 0 && cpu < CPU_SETSIZE ? "roundbench-cli: --cpu: CPU " + std::to_string(cpu) +
                                                           " is not available (CPUs " + CpuListText(allowed) + ")\n"
                                                     : "roundbench-cli: --cpu: '" + std::to_string(cpu) +
                                                           "' is not a whole number from 0 to 1023\n");
  }
  const TProcessResult word = Cli({"benchmark", "--cpu", "two", "RoundSingleRTL"});
  EXPECT_EQ(word.exitStatus, 2);
  EXPECT_NE(word.err.find("--cpu"), std::string::npos) << word.err;

  // A CPU that exists but lies outside the set the program was started with.
  if (allowed.size() < 2) GTEST_SKIP() << "one CPU only";
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(allowed.front(), &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const TProcessResult outside = Cli({"benchmark", "--cpu", std::to_string(allowed.back()), "RoundSingleRTL"});
  EXPECT_EQ(outside.exitStatus, 2);
  EXPECT_EQ(outside.err, "roundbench-cli: --cpu: CPU " + std::to_string(allowed.back()) + " is not available (CPUs " +
                             std::to_string(allowed.front()) + ")\n");
}

TEST(CliTiming, HelpDescribesTheOptions) {
  const TProcessResult help = Cli({"benchmark", "--help"});
  EXPECT_EQ(help.exitStatus, 0);
  for (const char* text : {"--cpu", "--repeat", "per conversion less the loop", "fixed argument 1234.5677",
                           "\"performance\"", "5% (max/min)"})
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
}

}  // namespace
