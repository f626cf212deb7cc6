// End-to-end: rank's baselines, output and options, compare on documents of known ratios, the report page and picture,
// and the machine record.
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include <sys/stat.h>
#include <unistd.h>

#include "cli_test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(CliRank, BaselineOfAWidthIsChosenOnceAndAlwaysRuns) {
  const TProcessResult chosen =
      Cli({"rank", "--rounds", "6", "--baseline", "RoundSingleTern2", "RoundSingleIbis", "RoundDoubleIbis"});
  ASSERT_EQ(chosen.exitStatus, 0) << chosen.err;
  for (const char* line :
       {"\nSingle, cost of a stretch of the sweep relative to RoundSingleTern2 in the same round:\n",
        "\n  RoundSingleTern2\t1.000x, the baseline; ",
        "\nDouble, cost of a stretch of the sweep relative to RoundDoubleRTL (the reference) in the same round:\n"})
    EXPECT_NE(chosen.out.find(line), std::string::npos) << line << chosen.out;
  EXPECT_TRUE(std::regex_search(chosen.out, std::regex(R"(\n  RoundSingleIbis\t\d+\.\d{3}x RoundSingleTern2 \()")))
      << chosen.out;
  // The reference runs too.
  EXPECT_NE(chosen.out.find("\n  RoundSingleRTL\t"), std::string::npos) << chosen.out;

  const TProcessResult two = Cli(
      {"rank", "--rounds", "6", "--baseline", "RoundSingleTern2", "--baseline", "RoundSingleIbis", "RoundDoubleIbis"});
  EXPECT_EQ(two.exitStatus, 2);
  EXPECT_EQ(two.err,
            "roundbench-cli: --baseline: RoundSingleTern2 and RoundSingleIbis are both single routines; "
            "one baseline per width\n");
  const TProcessResult unknown = Cli({"rank", "--rounds", "6", "--baseline", "RoundSingleNone"});
  EXPECT_EQ(unknown.exitStatus, 2);
  EXPECT_NE(unknown.err.find("unknown label 'RoundSingleNone'"), std::string::npos) << unknown.err;
}

// Every default target, every width: no number in the output is negative, and the JSON's costs
// are either resolved (low end above zero) or below resolution with what they are at most.
TEST(CliRank, DefaultRunNeverShowsACostBelowZero) {
  const TProcessResult run = Cli({"rank", "--rounds", "6"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // A ratio's difference from its baseline, in percent of the baseline's step, has a sign; no
  // cost has.
  const std::string costs =
      std::regex_replace(run.out, std::regex(R"(, [+-]\d+\.\d% of its step( \([+-]\d+\.\d% to [+-]\d+\.\d%\))?)"), "");
  EXPECT_FALSE(std::regex_search(costs, std::regex(R"(-\d)"))) << costs;
  const auto lines = Lines(run.out);
  std::vector<std::string> labels = SevenLabels();
  for (const char* reference : {"RoundExtendedRTL", "RoundDoubleRTL", "RoundSingleRTL"}) labels.push_back(reference);
  for (const std::string& label : labels)
    EXPECT_EQ(std::ranges::count_if(lines, [&](const std::string& l) { return l.starts_with("  " + label + "\t"); }), 2)
        << label;
  for (const char* title :
       {"Extended, cost of a stretch of the sweep relative to RoundExtendedRTL (the reference) in the same round:",
        "Single, cost on the fixed argument 1234.5677 relative to RoundSingleRTL (the reference) in the same round:"})
    EXPECT_NE(std::ranges::find(lines, title), lines.end()) << title;

  const TProcessResult json = Cli({"rank", "--rounds", "6", "--json", "RoundSingleRTL", "RoundSingleTern2"});
  ASSERT_EQ(json.exitStatus, 0) << json.err;
  // Rounds run: the six counted and those left out for a preempted trial.
  const auto& document = ParseJson(json);
  EXPECT_TRUE(document["roundsLeftOut"].is_object());
  EXPECT_GE(document["rounds"].get<int>(), 6 + document["roundsLeftOut"].value("single", 0));
  for (const auto& result : document["results"]) {
    EXPECT_EQ(result["trials"], 6);
    const auto& cost = result["conversionTiming"]["lessTheLoop"]["nsPerConversion"];
    if (cost["belowResolution"] == true) {
      EXPECT_GE(cost["upTo"].get<double>(), 0);
    } else {
      EXPECT_GT(cost["low"].get<double>(), 0);
      EXPECT_LE(cost["low"].get<double>(), cost["median"].get<double>());
      EXPECT_LE(cost["median"].get<double>(), cost["high"].get<double>());
    }
  }
}

// Options that take numbers take finite numbers in their range only, and say which option
// refused what.
TEST(CliRank, NumberOptionsRefuseWhatIsNoFiniteNumberInRange) {
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"rank", "--seconds", "nan"}, "--seconds: 'nan' is not a number from 0 to 3600"},
      {{"rank", "--seconds", "inf"}, "--seconds: 'inf' is not a number from 0 to 3600"},
      {{"rank", "--seconds", "-1"}, "--seconds: '-1' is not a number from 0 to 3600"},
      {{"rank", "--seconds", "2s"}, "--seconds: '2s' is not a number from 0 to 3600"},
      {{"rank", "--seconds", "1e400"}, "--seconds: '1e400' is not a number from 0 to 3600"},
      {{"rank", "--rounds", "nan"}, "--rounds: 'nan' is not a whole number from 6 to 1000000"},
      {{"rank", "--rounds", "6.5"}, "--rounds: '6.5' is not a whole number from 6 to 1000000"},
      {{"rank", "--rounds", "-6"}, "--rounds: '-6' is not a whole number from 6 to 1000000"},
      {{"rank", "--rounds", "5"}, "--rounds: '5' is not a whole number from 6 to 1000000"},
      {{"compare", "--fail-above", "nan", "a.json", "b.json"}, "--fail-above: 'nan' is not a number from 0 to 1e+06"},
      {{"compare", "--fail-above", "-inf", "a.json", "b.json"}, "--fail-above: '-inf' is not a number from 0 to 1e+06"},
      {{"compare", "--fail-above", "-5", "a.json", "b.json"}, "--fail-above: '-5' is not a number from 0 to 1e+06"},
      {{"compare", "--fail-above", "abc", "a.json", "b.json"}, "--fail-above: 'abc' is not a number from 0 to 1e+06"},
  };
  for (const auto& c : cases) {
    const TProcessResult run = Cli(c.arguments);
    EXPECT_EQ(run.exitStatus, 2) << c.message;
    EXPECT_TRUE(run.err.starts_with("roundbench-cli: " + c.message + "\n")) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST(CliRank, RefusesTooFewRoundsAndShowsProgressOnATerminal) {
  const TProcessResult few = Cli({"rank", "--rounds", "5", "RoundSingleRTL"});
  EXPECT_EQ(few.exitStatus, 2);
  EXPECT_NE(few.err.find("--rounds"), std::string::npos) << few.err;

  const TProcessResult terminal = Cli({"rank", "--seconds", "0.5", "RoundSingleRTL"},
                                      {.environment = {}, .stderrIsTerminal = true, .stdoutIsTerminal = true});
  EXPECT_EQ(terminal.exitStatus, 0);
  EXPECT_NE(terminal.err.find("rank: round 1, about 0 s left"), std::string::npos) << terminal.err;
  // The line is erased before the run's own output; only the warnings the run found (a busy
  // machine's preempted rounds, its other CPUs busy) may follow, each a line of its own (ended
  // "\r\n" by the terminal).
  const auto erased = terminal.err.rfind("\r\033[K");
  ASSERT_NE(erased, std::string::npos) << terminal.err;
  EXPECT_TRUE(
      std::regex_match(terminal.err.substr(erased + 4), std::regex("(roundbench-cli: warning: [^\r\n\033]*\r?\n)*")))
      << terminal.err;
  EXPECT_TRUE(terminal.out.starts_with("rank: ")) << terminal.out;
  // Nothing of it when either stream is not a terminal.
  for (const TProcessOptions& options :
       {TProcessOptions{.environment = {}, .stderrIsTerminal = true},
        TProcessOptions{.environment = {}, .stdoutIsTerminal = true}, TProcessOptions{}}) {
    const TProcessResult run = Cli({"rank", "--rounds", "6", "RoundSingleRTL"}, options);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err.find("rank: round"), std::string::npos) << run.err;
  }
}

// ---- the machine record --------------------------------------------------------------------

TEST(CliRank, EveryBenchmarkJsonHoldsTheMachine) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"benchmark", "--json", "--precision", "double", "RoundSingleRTL"},
        std::vector<std::string>{"rank", "--rounds", "6", "--json", "--precision", "double", "RoundSingleRTL"}}) {
    const TProcessResult run = Cli(arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json machine = ParseJson(run)["machine"];
    // Precision double, nearest; bit 6, reserved, reads as set on some processors.
    EXPECT_TRUE(std::regex_match(machine["controlWord"].get<std::string>(), std::regex("0x12[37]2"))) << machine;
    EXPECT_GT(machine["cpuCount"].get<int>(), 0);
    EXPECT_GT(machine["tscHz"].get<double>(), 1e8);
    EXPECT_FALSE(machine["cpuModel"].get<std::string>().empty());
    EXPECT_FALSE(machine["governor"].get<std::string>().empty());
    EXPECT_TRUE(machine["pinnedCpu"].is_null());
    EXPECT_TRUE(machine["kernel"].get<std::string>().starts_with("Linux "));
    EXPECT_TRUE(std::regex_match(machine["date"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
    EXPECT_EQ(machine["version"], "1.1");
    // The command line that made it, as the program was started.
    std::vector<std::string> commandLine{ROUNDBENCH_CLI};
    commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(machine["commandLine"], json(commandLine));
  }
}

// ---- the report page and picture ------------------------------------------------------------

class CliReport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    directory_ = fs::temp_directory_path() / ("roundbench-report-" + std::to_string(getpid()));
    fs::create_directories(directory_);
  }
  // Also runs after a failed assertion, so the directory and whatever the test wrote there go away
  // either way.
  void TearDown() override { fs::remove_all(directory_); }

  // Reads the bytes unchanged, as the PNG check needs. A file that cannot be opened gives an empty
  // string, so the callers' checks on the content fail instead.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Well-formed XML (xmllint), rendered by librsvg to a PNG of the picture's size.
  static void ExpectWellFormedAndRendered(const fs::path& file, const fs::path& png) {
    const TProcessResult lint = RunProcess("/usr/bin/xmllint", {"--noout", file.string()});
    EXPECT_EQ(lint.exitStatus, 0) << file << ": " << lint.err;
    const TProcessResult render = RunProcess("/usr/bin/rsvg-convert", {file.string(), "-o", png.string()});
    // A fatal assertion here leaves only this helper; the calling test carries on with its next
    // statement.
    ASSERT_EQ(render.exitStatus, 0) << file << ": " << render.err;
    const std::string picture = Read(png);
    ASSERT_GT(picture.size(), 1000u);
    // The eight bytes that open every PNG file.
    EXPECT_EQ(picture.substr(0, 8), "\x89PNG\r\n\x1a\n");
  }
  fs::path directory_;
};

TEST_F(CliReport, RankPageAndPlotAreSelfContainedWellFormedAndRender) {
  const fs::path html = directory_ / "rank.html", svg = directory_ / "rank.svg";
  const TProcessResult run = TestCli({"rank", "--rounds", "8", "--html", html.string(), "--svg", svg.string(),
                                      "PlainDouble", "DelayedDouble", "RoundDoubleRTL"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  ExpectWellFormedAndRendered(svg, directory_ / "rank.png");
  const std::string page = Read(html), plot = Read(svg);
  for (const std::string& text : {page, plot}) {
    for (const char* outside : {"<script", "href=", "src=", "url("})
      EXPECT_EQ(text.find(outside), std::string::npos) << outside;
    for (const char* label : {"PlainDouble", "DelayedDouble", "RoundDoubleRTL", "significantly cheaper"})
      EXPECT_NE(text.find(label), std::string::npos) << label;
  }
  // The page holds the plot itself, the machine record and the results.
  EXPECT_NE(page.find(plot), std::string::npos);
  for (const std::string& text :
       {std::string("<td>CPU</td>"), std::string("<td>x87 control word</td><td>0x13"),
        std::string("<td>Pinned to</td><td>not pinned</td>"),
        "<td>Command line</td><td>" + std::string(ROUNDBENCH_CLI_TEST) + " rank --rounds 8 --html " + html.string(),
        std::string("ranking: ")})
    EXPECT_NE(page.find(text), std::string::npos) << text;
  EXPECT_TRUE(std::regex_search(page, std::regex("<td>TSC</td><td>[0-9]+\\.[0-9]{3} GHz")));
  // The page is XHTML: the same checks apply, and librsvg cannot render it, so the SVG stands for
  // its picture.
  const TProcessResult lint = RunProcess("/usr/bin/xmllint", {"--noout", html.string()});
  EXPECT_EQ(lint.exitStatus, 0) << lint.err;
}

TEST_F(CliReport, BenchmarkRepeatWritesThePlotToo) {
  const fs::path svg = directory_ / "benchmark.svg";
  const TProcessResult run = Cli({"benchmark", "--repeat", "2", "--svg", svg.string(), "RoundSingleTern2"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  ExpectWellFormedAndRendered(svg, directory_ / "benchmark.png");
  EXPECT_NE(Read(svg).find("RoundSingleTern2"), std::string::npos);
  // Without --repeat there are no repetitions to plot.
  const TProcessResult plain = Cli({"benchmark", "--svg", svg.string(), "RoundSingleTern2"});
  // The SVG of the first run still exists at this path, so the refusal is judged by the status and
  // not by the file.
  EXPECT_EQ(plain.exitStatus, 2);
}

// Every output path is checked before the run (nothing printed, no trial run), two outputs to one
// file are refused, and a file is replaced whole: a new file renamed over the old one.
TEST_F(CliReport, OutputsAreCheckedBeforeTheRunAndReplacedWhole) {
  const std::string nowhere = "/nonexistent/roundbench/x.html";
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } refused[] = {
      {{"rank", "--seconds", "60", "--html", nowhere}, "roundbench-cli: --html: "},
      {{"rank", "--seconds", "60", "--svg", nowhere}, "roundbench-cli: --svg: "},
      {{"benchmark", "--repeat", "50", "--svg", nowhere}, "roundbench-cli: --svg: "},
      {{"rank", "--seconds", "60", "--html", (directory_ / "same").string(), "--svg", (directory_ / "same").string()},
       "roundbench-cli: "},
  };
  for (const auto& c : refused) {
    const TProcessResult run = Cli(c.arguments);
    EXPECT_EQ(run.exitStatus, 2) << c.arguments.back();
    EXPECT_EQ(run.out, "") << c.arguments.back();
    EXPECT_TRUE(run.err.starts_with(c.message)) << run.err;
  }
  EXPECT_FALSE(fs::exists(directory_ / "same"));

  const fs::path svg = directory_ / "plot.svg";
  std::ofstream(svg) << "old";
  struct stat before {};
  ASSERT_EQ(stat(svg.c_str(), &before), 0);
  const TProcessResult run = Cli({"rank", "--rounds", "6", "--svg", svg.string(), "RoundSingleTern2"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  struct stat after {};
  ASSERT_EQ(stat(svg.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_TRUE(Read(svg).starts_with("<svg ")) << Read(svg).substr(0, 40);
  EXPECT_EQ(std::distance(fs::directory_iterator(directory_), fs::directory_iterator()), 1);
}

// ---- compare ----------------------------------------------------------------------------------

// A run of a document: its label, width, whether it is the width's reference, and its TSC ticks
// per sweep step in each round.
struct TFixtureRun {
  std::string label;
  std::string width;
  bool reference;
  std::vector<double> ticksPerStep;
  double fixedFactor = 0.5;  // the fixed-argument loop's ticks per step over the sweep's
};

// 30 rounds of a cost per step, times `machine` (the machine's speed), with a deterministic
// wobble of up to 0.4% per round, different for every seed.
std::vector<double> Rounds(double cost, double machine, int seed) {
  std::vector<double> values;
  for (int round = 0; round < 30; ++round)
    values.push_back(cost * machine * (1 + 0.001 * ((round * 7 + seed * 5) % 9 - 4)));
  return values;
}

// A document as rank --json (or benchmark --repeat --json) writes it: per round, a sweep of 1000
// steps of the given ticks, its baseline and its fixed-argument loop.
json Document(const std::vector<TFixtureRun>& runs, const std::string& command = "rank",
              const json& machine = {{"cpuModel", "Test CPU"}, {"cpuCount", 4}, {"controlWord", "0x1332"}}) {
  json results = json::array();
  for (const TFixtureRun& run : runs) {
    json list = json::array();
    for (double ticks : run.ticksPerStep) {
      const auto span = [](double perStep, std::int64_t conversions) {
        return json{{"nanoseconds", std::llround(perStep * 1000 / 2.5)},
                    {"ticks", std::llround(perStep * 1000)},
                    {"steps", 1000},
                    {"conversions", conversions}};
      };
      list.push_back({{"sweep", span(ticks, 2000)},
                      {"baseline", span(ticks * 0.8, 0)},
                      {"fixedArgument", span(ticks * run.fixedFactor, 2000)}});
    }
    results.push_back({{"label", run.label},
                       {"width", run.width},
                       {"reference", run.reference},
                       {"conversionTiming", {{"runs", list}}}});
  }
  return {{"command", command}, {"machine", machine}, {"results", results}};
}

// The same build on a machine of the given speed, with B's cost changed by `change` (on the
// fixed argument by `fixedChange`).
json Build(double machine, double change = 1.0, int seed = 0, double fixedChange = 1.0) {
  return Document({{"RoundDoubleRTL", "double", true, Rounds(20, machine, seed)},
                   {"A", "double", false, Rounds(21, machine, seed + 1)},
                   {"B", "double", false, Rounds(22 * change, machine, seed + 2), 0.5 * fixedChange / change},
                   {"RoundSingleRTL", "single", true, Rounds(20, machine, seed + 3)},
                   {"S", "single", false, Rounds(25, machine, seed + 4)}});
}

// The lines of `label`: its sweep's, then its fixed argument's.
std::vector<std::string> LinesOf(const TProcessResult& run, const std::string& label) {
  std::vector<std::string> lines;
  for (const std::string& line : Lines(run.out))
    if (line.starts_with(label + "\t")) lines.push_back(line);
  return lines;
}

class CliCompare : public CliReport {
 protected:
  std::string Write(const std::string& name, const json& document) {
    const fs::path path = directory_ / name;
    std::ofstream(path) << document;
    return path.string();
  }
  std::string LineOf(const TProcessResult& run, const std::string& label) {
    for (const std::string& line : Lines(run.out))
      if (line.starts_with(label + "\t")) return line;
    return "";
  }
};

// The machine 30% slower in NEW: every absolute cost 30% up, every ratio as it was.
TEST_F(CliCompare, AShiftOfTheMachinesSpeedIsNoChange) {
  const std::string base = Write("base.json", Build(1.0)), next = Write("new.json", Build(1.3));
  const TProcessResult run = Cli({"compare", "--fail-above", "5", base, next});
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  const auto lines = Lines(run.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "noise floor: 2.0% (the default; give several files per side to measure it)");
  for (const char* label : {"A", "B", "S"})
    EXPECT_TRUE(LineOf(run, label).ends_with(": no change beyond noise (±2.0%)")) << LineOf(run, label);
  EXPECT_TRUE(std::regex_match(
      LineOf(run, "B"), std::regex(R"(B\t1\.10\dx \(1\.\d{3} to 1\.\d{3}\) -> 1\.10\dx \(1\.\d{3} to )"
                                   R"(1\.\d{3}\) RoundDoubleRTL, [+-]0\.\d%: no change beyond noise \(±2\.0%\))")))
      << LineOf(run, "B");
  EXPECT_EQ(LineOf(run, "RoundDoubleRTL"), "RoundDoubleRTL\tthe baseline of the double runs");
}

TEST_F(CliCompare, ARatioTenPercentUpIsSlowerAndFailsTheGate) {
  const std::string base = Write("base.json", Build(1.0)), next = Write("new.json", Build(0.8, 1.1));
  const TProcessResult run = Cli({"compare", "--fail-above", "5", base, next});
  EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
  EXPECT_TRUE(
      std::regex_match(LineOf(run, "B"), std::regex(R"(B\t.* RoundDoubleRTL, \+10\.\d%: slower \(more than 5%\))")))
      << run.out;
  EXPECT_TRUE(LineOf(run, "A").ends_with("no change beyond noise (±2.0%)")) << run.out;
  EXPECT_EQ(Cli({"compare", "--fail-above", "20", base, next}).exitStatus, 0);
  EXPECT_EQ(Cli({"compare", base, next}).exitStatus, 0);
  // The gate acts on "slower" only: the other way round it is faster, and passes.
  const TProcessResult back = Cli({"compare", "--fail-above", "5", next, base});
  EXPECT_EQ(back.exitStatus, 0) << back.out;
  EXPECT_TRUE(std::regex_match(LineOf(back, "B"), std::regex(R"(B\t.*, -9\.\d%: faster)"))) << back.out;
}

// The fixed argument is compared on its own: 10% dearer there with the sweep unchanged is slower
// and fails the gate, on its own line and against a floor of its own.
TEST_F(CliCompare, TheFixedArgumentIsComparedOnItsOwnLine) {
  const std::string base = Write("base.json", Build(1.0)), next = Write("new.json", Build(1.1, 1.0, 0, 1.1));
  const TProcessResult run = Cli({"compare", "--fail-above", "5", base, next});
  EXPECT_EQ(run.exitStatus, 1) << run.out << run.err;
  ASSERT_GE(Lines(run.out).size(), 2u);
  EXPECT_EQ(Lines(run.out)[1],
            "noise floor on the fixed argument: 2.0% (the default; give several files per side to measure it)");
  const std::vector<std::string> b = LinesOf(run, "B");
  ASSERT_EQ(b.size(), 2u) << run.out;
  EXPECT_TRUE(b[0].ends_with(": no change beyond noise (±2.0%)")) << b[0];
  EXPECT_TRUE(std::regex_match(
      b[1], std::regex(R"(B\tfixed argument: 1\.10\dx .* RoundDoubleRTL, \+10\.\d%: slower \(more than 5%\))")))
      << b[1];
  EXPECT_EQ(LinesOf(run, "RoundDoubleRTL"),
            std::vector<std::string>{"RoundDoubleRTL\tthe baseline of the double runs"});
}

// A file of several worker processes measures its own floor: B's rounds in one process of BASE
// are 4% above the other's (a state of that process), so a 3% move to NEW is no change, where
// the default floor would have called it slower.
TEST_F(CliCompare, TheProcessesOfAFileMeasureTheNoiseFloor) {
  json document = Build(1.0);
  std::vector<int> processes(30, 0);
  for (int round = 15; round < 30; ++round) {
    processes[round] = 1;
    for (const char* loop : {"sweep", "fixedArgument"})
      for (const char* field : {"ticks", "nanoseconds"}) {
        json& value = document["results"][2]["conversionTiming"]["runs"][round][loop][field];
        value = std::llround(value.get<double>() * 1.04);
      }
  }
  document["rankings"] = {
      {{"width", "double"}, {"measure", "sweep"}, {"baseline", "RoundDoubleRTL"}, {"perRoundProcess", processes}}};
  json after = Build(1.0, 1.05);
  after["rankings"] = document["rankings"];
  const std::string base = Write("base.json", document), next = Write("new.json", after);
  const TProcessResult run = Cli({"compare", "--fail-above", "1", base, next});
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  ASSERT_FALSE(run.out.empty());
  EXPECT_TRUE(std::regex_match(
      Lines(run.out)[0],
      std::regex(R"(noise floor: [34]\.\d% \(the largest spread of a ratio between the processes of a file\))")))
      << run.out;
  for (const std::string& line : LinesOf(run, "B"))
    EXPECT_TRUE(line.find("no change beyond noise") != std::string::npos) << line;
}

// A file that rank measured while the other CPUs were busy is named under the noise floors: a
// change against it can be the machine's. One measured on a quiet machine, or without the
// share, is not.
TEST_F(CliCompare, AFileMeasuredOnABusyMachineIsNamed) {
  json busy = Build(1.0), quiet = Build(1.0, 1.05);
  busy["otherCpusBusy"] = 0.9;
  quiet["otherCpusBusy"] = 0.1;
  const std::string base = Write("busy.json", busy), next = Write("quiet.json", quiet);
  const TProcessResult run = Cli({"compare", base, next});
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[2], "measured on a busy machine: " + base +
                          ", the other CPUs 90% busy; a change against it can be the machine's");
  EXPECT_EQ(run.out.find("quiet.json, the other CPUs"), std::string::npos) << run.out;
}

// With several files per side the floor is the spread between them: B moved by 3% between two
// runs of the same build, so a 2% move to NEW is within the noise.
TEST_F(CliCompare, SeveralFilesPerSideMeasureTheNoiseFloor) {
  const std::string base1 = Write("base1.json", Build(1.0, 1.0, 0)), base2 = Write("base2.json", Build(1.2, 1.03, 1));
  const std::string next1 = Write("new1.json", Build(0.9, 1.035, 2)), next2 = Write("new2.json", Build(1.1, 1.035, 3));
  const TProcessResult run = Cli({"compare", base1, base2, "--", next1, next2, "--fail-above", "1"});
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  ASSERT_FALSE(run.out.empty());
  EXPECT_TRUE(std::regex_match(
      Lines(run.out)[0],
      std::regex(R"(noise floor: 3\.\d% \(the largest spread of a ratio between files of one side\))")))
      << run.out;
  EXPECT_TRUE(std::regex_search(LineOf(run, "B"), std::regex(R"(: no change beyond noise \(±3\.\d%\)$)"))) << run.out;
  // Three files without "--": which are BASE?
  const TProcessResult unclear = Cli({"compare", base1, base2, next1});
  EXPECT_EQ(unclear.exitStatus, 2);
  EXPECT_NE(unclear.err.find("BASE... -- NEW..."), std::string::npos) << unclear.err;
}

// What compare refuses, each with status 2 and a message, never an abort.
TEST_F(CliCompare, RefusesWhatItCannotCompare) {
  const std::string base = Write("base.json", Build(1.0));
  const auto variant = [&](const std::string& name, const std::function<void(json&)>& change) {
    json document = Build(1.0);
    change(document);
    return Write(name, document);
  };
  const struct {
    std::string next;
    std::string message;
  } cases[] = {
      {Write("benchmark.json",
             Document({{"RoundDoubleRTL", "double", true, Rounds(20, 1, 0)}, {"A", "double", false, Rounds(21, 1, 0)}},
                      "benchmark")),
       "cannot compare: " + base + " is the JSON of rank but " + (directory_ / "benchmark.json").string() +
           " of benchmark"},
      {variant("control.json", [](json& d) { d["machine"]["controlWord"] = "0x1F32"; }),
       "cannot compare: controlWord \"0x1332\" in " + base + " but \"0x1F32\""},
      {variant("cpu.json", [](json& d) { d["machine"]["cpuModel"] = "Other CPU"; }), "cannot compare: cpuModel"},
      {variant("array.json", [](json& d) { d["machine"] = json::array(); }), "its machine record is malformed"},
      {variant("empty.json", [](json& d) { d["machine"] = json::object(); }), "its machine record is malformed"},
      {variant("width.json", [](json& d) { d["results"][1]["width"] = "single"; }), "cannot compare A: double in"},
      {variant("results.json", [](json& d) { d["results"] = 5; }), "is not JSON that compare can read"},
      {variant("span.json", [](json& d) { d["results"][1]["conversionTiming"]["runs"][0]["sweep"]["ticks"] = "x"; }),
       "is not JSON that compare can read"},
      {variant("rounds.json", [](json& d) { d["results"][1]["conversionTiming"]["runs"].erase(0); }),
       "the targets' rounds differ in number"},
      {Write("none.json", Document({{"RoundExtendedRTL", "extended", true, Rounds(20, 1, 0)},
                                    {"X", "extended", false, Rounds(21, 1, 0)}})),
       "cannot compare: NEW has none of BASE's runs with a ratio to compare"},
      {Write("text.json", json("not a document")), "not the document of a run"},
      {Write("other.json", json{{"command", "validate"}, {"machine", json::object()}}),
       "it is not the JSON of `benchmark --json` or `rank --json`"},
      {(directory_ / "missing.json").string(), "cannot read"},
  };
  for (const auto& c : cases) {
    const TProcessResult run = Cli({"compare", "--fail-above", "5", base, c.next});
    EXPECT_EQ(run.exitStatus, 2) << c.next << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.next << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.next;
  }
  std::ofstream(directory_ / "broken.json") << "{\"command\": \"rank\", ";
  const TProcessResult broken = Cli({"compare", base, (directory_ / "broken.json").string()});
  EXPECT_EQ(broken.exitStatus, 2) << broken.err;
}

// A real document compared with itself: every run unchanged.
TEST_F(CliCompare, CompareReadsWhatRankAndBenchmarkWrite) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"rank", "--rounds", "6", "--json", "RoundSingleRTL", "RoundSingleIbis"},
        std::vector<std::string>{"benchmark", "--repeat", "3", "--json", "RoundSingleRTL", "RoundSingleIbis"}}) {
    const TProcessResult made = Cli(arguments);
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    const std::string file = Write(arguments[0] + ".json", json::parse(made.out));
    const TProcessResult run = Cli({"compare", file, file});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // Both measures, each against its floor: from the processes of a rank's file, the default for
    // a benchmark's (one process).
    const std::vector<std::string> ibis = LinesOf(run, "RoundSingleIbis");
    ASSERT_EQ(ibis.size(), 2u) << run.out;
    for (const std::string& line : ibis)
      EXPECT_TRUE(std::regex_search(line, std::regex(R"(, \+0\.0%: no change beyond noise \(±\d+\.\d%\)$)"))) << line;
    EXPECT_TRUE(ibis[1].starts_with("RoundSingleIbis\tfixed argument: ")) << ibis[1];
    if (arguments[0] == "benchmark") {
      EXPECT_TRUE(ibis[0].ends_with("(±2.0%)")) << ibis[0];
    }
    EXPECT_EQ(LineOf(run, "RoundSingleRTL"), "RoundSingleRTL\tthe baseline of the single runs");
  }
}

}  // namespace
