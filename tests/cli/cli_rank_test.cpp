// End-to-end: rank on routines that differ by construction and on one against itself, compare
// on documents of known medians, the report page and picture, and the machine record.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "cli_test_support.h"

namespace {

namespace fs = std::filesystem;

// Returns a reference into document, so the caller must keep the document in a variable for as
// long as it uses the ranking. A measure that is absent throws, which fails the test with the
// measure's name.
const json& RankingOf(const json& document, const char* measure) {
  for (const json& ranking : document["rankings"])
    if (ranking["measure"] == measure) return ranking;
  throw std::runtime_error(std::string("no ranking by ") + measure);
}

TEST(CliRank, RanksRoutinesThatDifferByConstructionApart) {
  // The slower routine is named first, so the expected order, cheapest first, cannot come from the
  // order of the arguments.
  const TProcessResult run = TestCli({"rank", "--rounds", "12", "--json", "DelayedDouble", "PlainDouble"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const json document = ParseJson(run);
  EXPECT_EQ(document["rounds"], 12);
  for (const char* measure : {"lessTheLoop", "fixedArgument"}) {
    const json& ranking = RankingOf(document, measure);
    EXPECT_EQ(ranking["order"], json({"PlainDouble", "DelayedDouble"})) << measure;
    // A step lies between two neighbours in the order, so two routines give exactly one. The
    // assertion guards the index 0 used next.
    ASSERT_EQ(ranking["steps"].size(), 1u);
    EXPECT_EQ(ranking["steps"][0]["significant"], true) << measure;
    EXPECT_LT(ranking["steps"][0]["adjustedP"].get<double>(), 0.05) << measure;
  }
  for (const json& result : document["results"]) {
    EXPECT_EQ(result["trials"], 12);
    // Each round leaves one run per routine in the document: 12 rounds, 12 runs.
    EXPECT_EQ(result["conversionTiming"]["runs"].size(), 12u);
  }

  // The line form, with the names given the other way round and fewer rounds; the ranking must
  // come out the same.
  const TProcessResult text = TestCli({"rank", "--rounds", "8", "PlainDouble", "DelayedDouble"});
  ASSERT_EQ(text.exitStatus, 0) << text.err;
  EXPECT_NE(text.out.find("  ranking: PlainDouble < DelayedDouble\n"), std::string::npos) << text.out;
}

// The same routine twice: the two are the same by construction, so the test must not tell them
// apart. At the 0.05 level one run in twenty may do so by chance; four runs in a row do so with
// a probability near 1e-5 per measure.
TEST(CliRank, ARoutineAgainstItselfIsIndistinguishable) {
  // Each measure gets its own attempts, because one run may tell the routines apart by chance
  // under one measure and not under the other.
  for (const char* measure : {"lessTheLoop", "fixedArgument"}) {
    bool indistinguishable = false;
    // Stops at the first attempt that finds no significant step, so a usual run needs one attempt
    // and only an unlucky one up to four.
    for (int attempt = 0; attempt < 4 && !indistinguishable; ++attempt) {
      // The label is given twice and must stay two entries: if they were merged, there would be no
      // step to look at.
      const TProcessResult run = TestCli({"rank", "--rounds", "12", "--json", "PlainDouble", "PlainDouble"});
      ASSERT_EQ(run.exitStatus, 0) << run.err;
      const json document = ParseJson(run);
      const json& ranking = RankingOf(document, measure);
      ASSERT_EQ(ranking["steps"].size(), 1u);
      indistinguishable = ranking["steps"][0]["significant"] == false;
    }
    EXPECT_TRUE(indistinguishable) << measure;
  }
}

// Every default target, every width: no number in the output is negative, and the JSON's costs
// are either resolved (low end above zero) or below resolution with what they are at most.
TEST(CliRank, DefaultRunNeverShowsACostBelowZero) {
  // Six rounds is the smallest number rank accepts (five is refused in a test below), which keeps
  // this run over all targets short.
  const TProcessResult run = Cli({"rank", "--rounds", "6"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  // Matches a minus sign directly before a digit anywhere in the output, so a number printed with
  // a negative exponent, such as 1e-05, would fail here too.
  EXPECT_FALSE(std::regex_search(run.out, std::regex(R"(-\d)"))) << run.out;
  const auto lines = Lines(run.out);
  std::vector<std::string> labels = SevenLabels();
  // The default run also ranks the three RTL references, which makes ten labels with the seven.
  for (const char* reference : {"RoundExtendedRTL", "RoundDoubleRTL", "RoundSingleRTL"}) labels.push_back(reference);
  for (const std::string& label : labels)
    EXPECT_EQ(std::ranges::count_if(lines, [&](const std::string& l) { return l.starts_with("  " + label + "\t"); }), 2)
        << label;
  for (const char* title : {"Extended, cost per conversion in the sweep less the loop:",
                            "Single, cost per conversion on the fixed argument 1234.5677:"})
    EXPECT_NE(std::ranges::find(lines, title), lines.end()) << title;

  // This variable hides the type json for the rest of the test, which is why the loop below
  // declares its references with auto.
  const TProcessResult json = Cli({"rank", "--rounds", "6", "--json", "RoundSingleRTL", "RoundSingleTern2"});
  ASSERT_EQ(json.exitStatus, 0) << json.err;
  for (const auto& result : ParseJson(json)["results"]) {
    const auto& cost = result["conversionTiming"]["lessTheLoop"]["nsPerConversion"];
    // The two forms of a cost carry different fields: upTo when it is below resolution, otherwise
    // low, median and high.
    if (cost["belowResolution"] == true) {
      EXPECT_GE(cost["upTo"].get<double>(), 0);
    } else {
      // Strictly above zero: a cost whose low end touches zero would not count as resolved.
      EXPECT_GT(cost["low"].get<double>(), 0);
      EXPECT_LE(cost["low"].get<double>(), cost["median"].get<double>());
      EXPECT_LE(cost["median"].get<double>(), cost["high"].get<double>());
    }
  }
}

TEST(CliRank, RefusesTooFewRoundsAndShowsProgressOnATerminal) {
  // One below the smallest accepted number of rounds; the refusal has status 2 and names the
  // option.
  const TProcessResult few = Cli({"rank", "--rounds", "5", "RoundSingleRTL"});
  EXPECT_EQ(few.exitStatus, 2);
  EXPECT_NE(few.err.find("--rounds"), std::string::npos) << few.err;

  // Limited by time instead of rounds, with both streams on a terminal, which is the one
  // combination that shows progress.
  const TProcessResult terminal = Cli({"rank", "--seconds", "0.5", "RoundSingleRTL"},
                                      {.environment = {}, .stderrIsTerminal = true, .stdoutIsTerminal = true});
  EXPECT_EQ(terminal.exitStatus, 0);
  EXPECT_NE(terminal.err.find("rank: round 1, about 0 s left"), std::string::npos) << terminal.err;
  // Carriage return, then the terminal sequence that erases to the end of the line: the progress
  // line is removed once the run is over.
  EXPECT_TRUE(terminal.err.ends_with("\r\033[K")) << terminal.err;
  EXPECT_TRUE(terminal.out.starts_with("rank: ")) << terminal.out;
  // Nothing of it when either stream is not a terminal.
  for (const TProcessOptions& options : {TProcessOptions{.environment = {}, .stderrIsTerminal = true},
                                         TProcessOptions{.environment = {}, .stdoutIsTerminal = true}, TProcessOptions{}}) {
    // The three option sets are stderr alone, stdout alone and neither, which together with the
    // run above covers all four cases.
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
    // A lower bound of 100 MHz also catches a wrong unit: a 3 GHz counter given in MHz would read
    // 3000.
    EXPECT_GT(machine["tscHz"].get<double>(), 1e8);
    EXPECT_FALSE(machine["cpuModel"].get<std::string>().empty());
    EXPECT_FALSE(machine["governor"].get<std::string>().empty());
    // Neither command line asks for a processor, so the field is there but null.
    EXPECT_TRUE(machine["pinnedCpu"].is_null());
    EXPECT_TRUE(machine["kernel"].get<std::string>().starts_with("Linux "));
    // The form is UTC to the second with a closing Z. regex_match must match the whole string, so
    // fractions or an offset would fail.
    EXPECT_TRUE(std::regex_match(machine["date"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
    // A literal that has to change together with the program's version.
    EXPECT_EQ(machine["version"], "1.1");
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
    // These are the ways in which a page or picture could load something from elsewhere. The plot
    // is also checked on its own, since it is a file of its own.
    for (const char* outside : {"<script", "href=", "src=", "url("}) EXPECT_EQ(text.find(outside), std::string::npos) << outside;
    for (const char* label : {"PlainDouble", "DelayedDouble", "RoundDoubleRTL", "significantly cheaper"})
      EXPECT_NE(text.find(label), std::string::npos) << label;
  }
  // The page holds the plot itself, the machine record and the results.
  EXPECT_NE(page.find(plot), std::string::npos);
  // The control word is matched only by its start: 0x13 stands for extended precision and rounding
  // to nearest, while the low byte may differ between processors.
  for (const char* text : {"<td>cpuModel</td>", "<td>controlWord</td><td>0x13", "ranking: "})
    EXPECT_NE(page.find(text), std::string::npos) << text;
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

// ---- compare ----------------------------------------------------------------------------------

// A document as benchmark --repeat --json writes it, with runs of the given costs per conversion
// less the loop (1000 conversions per run, the loop alone 5 ns per step).
json Document(const std::string& controlWord,
              const std::vector<std::tuple<std::string, std::string, std::vector<double>>>& runs) {
  // Starts as an empty array because a default json is null, and a document without runs should
  // still hold a list.
  json results = json::array();
  for (const auto& [label, width, costs] : runs) {
    json list = json::array();
    for (double cost : costs) {
      // Builds one timing record from nanoseconds, with ticks at two per nanosecond and always 500
      // steps.
      const auto span = [](double ns, std::int64_t conversions) {
        return json{{"nanoseconds", std::llround(ns)}, {"ticks", std::llround(2 * ns)}, {"steps", 500},
                    {"conversions", conversions}};
      };
      // For a cost of 2.0 the sweep takes 2500 + 2000 = 4500 ns; less the baseline of 2500 and
      // divided by 1000 conversions that is 2.0 ns again. A cost step of 0.01 is 10 ns, so
      // rounding to whole nanoseconds loses nothing.
      list.push_back({{"sweep", span(2500 + 1000 * cost, 1000)}, {"baseline", span(2500, 0)},
                      {"fixedArgument", span(3000, 1000)}});
    }
    results.push_back({{"label", label}, {"width", width}, {"conversionTiming", {{"runs", list}}}});
  }
  return {{"command", "benchmark"},
          {"machine", {{"cpuModel", "Test CPU"}, {"cpuCount", 4}, {"controlWord", controlWord}}},
          {"results", results}};
}

// Nine distinct values in steps of 0.01, with the given median in the middle: Around(2.0) runs
// from 1.96 to 2.04. Medians 0.5 apart therefore give groups that do not overlap.
std::vector<double> Around(double median) {
  std::vector<double> values;
  for (int i = -4; i <= 4; ++i) values.push_back(median + 0.01 * i);
  return values;
}

TEST_F(CliReport, CompareGivesTheVerdictOfEachRun) {
  const fs::path base = directory_ / "base.json", next = directory_ / "new.json", other = directory_ / "other.json";
  // The temporary stream is closed at the end of the statement, so the file is complete before Cli
  // reads it. Gone appears only here and Added only in the new document, to cover runs without a
  // counterpart.
  std::ofstream(base) << Document("0x1332", {{"Faster", "double", Around(2.0)},
                                            {"Slower", "double", Around(2.0)},
                                            {"Same", "single", Around(1.0)},
                                            {"Gone", "single", Around(1.0)}});
  // Same: the same values in another order; Slower: 25% more.
  std::vector<double> same = Around(1.0);
  // Reversed, only the middle run equals its counterpart, yet the verdict must be no change with p
  // = 1.000.
  std::ranges::reverse(same);
  std::ofstream(next) << Document("0x1332", {{"Faster", "double", Around(1.5)},
                                            {"Slower", "double", Around(2.5)},
                                            {"Same", "single", same},
                                            {"Added", "extended", Around(3.0)}});
  // 0x1F32 differs from 0x1332 only in bits 10 and 11, the rounding control: truncate instead of
  // nearest.
  std::ofstream(other) << Document("0x1F32", {{"Faster", "double", Around(1.5)}});

  // Without --fail-above a slower run is reported but leaves the status at 0. The p expected below
  // is 2 / 48620, about 4.1e-05.
  const TProcessResult run = Cli({"compare", base.string(), next.string()});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  // Nine and nine values wholly apart: exact p = 2 / C(18, 9).
  EXPECT_EQ(Lines(run.out), (std::vector<std::string>{
                                "Faster\t2.000 ns -> 1.500 ns, -25.0%, p = 4.1e-05: faster",
                                "Slower\t2.000 ns -> 2.500 ns, +25.0%, p = 4.1e-05: slower",
                                "Same\t1.000 ns -> 1.000 ns, +0.0%, p = 1.000: no significant change",
                                "Gone\tonly in " + base.string(),
                                "Added\tonly in " + next.string(),
                            }));

  // Slower rose by 25%, which is above a limit of 20 and below one of 30. Faster changed by as
  // much the other way and does not fail the second call.
  EXPECT_EQ(Cli({"compare", "--fail-above", "20", base.string(), next.string()}).exitStatus, 1);
  EXPECT_EQ(Cli({"compare", "--fail-above", "30", base.string(), next.string()}).exitStatus, 0);

  const TProcessResult mismatched = Cli({"compare", base.string(), other.string()});
  EXPECT_EQ(mismatched.exitStatus, 2);
  // The refusal comes before any verdict is printed, so a script never sees part of a comparison.
  EXPECT_EQ(mismatched.out, "");
  EXPECT_EQ(mismatched.err, "roundbench-cli: cannot compare: controlWord \"0x1332\" in " + base.string() +
                                " but \"0x1F32\" in " + other.string() + "\n");

  // The control word now agrees with the base document, so the comparison gets as far as the width
  // of Faster, which differs.
  std::ofstream(other) << Document("0x1332", {{"Faster", "single", Around(1.5)}});
  const TProcessResult widths = Cli({"compare", base.string(), other.string()});
  EXPECT_EQ(widths.exitStatus, 2);
  EXPECT_NE(widths.err.find("cannot compare Faster: double in"), std::string::npos) << widths.err;

  const TProcessResult missing = Cli({"compare", base.string(), (directory_ / "none.json").string()});
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
}

// A real document compared with itself: every run unchanged.
TEST_F(CliReport, CompareReadsWhatRankWrites) {
  const TProcessResult rank = Cli({"rank", "--rounds", "6", "--json", "RoundSingleRTL", "RoundSingleIbis"});
  ASSERT_EQ(rank.exitStatus, 0) << rank.err;
  const fs::path file = directory_ / "rank.json";
  std::ofstream(file) << rank.out;
  // The same file on both sides makes the outcome independent of how fast this machine is.
  const TProcessResult run = Cli({"compare", file.string(), file.string()});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  // Either ending is right: a routine as cheap as the loop's own noise has no resolved cost to
  // compare, and which case applies depends on the machine.
  for (const std::string& line : lines)
    EXPECT_TRUE(line.ends_with("p = 1.000: no significant change") || line.ends_with("below resolution in both"))
        << line;
}

}  // namespace
