// End-to-end rankings whose verdicts rest on timings: routines that differ by construction told
// apart, one against itself not, a 5% delay found, and a loaded routine's trials each bounded by
// its time limit. They run alone (RUN_SERIAL), as a machine loaded by the other tests beside them
// is the noise the rankings fight.
#include <regex>

#include "cli_test_support.h"

namespace {

const json& RankingOf(const json& document, const char* measure, const char* width = "double") {
  for (const json& ranking : document["rankings"])
    if (ranking["measure"] == measure && ranking["width"] == width) return ranking;
  throw std::runtime_error(std::string("no ranking by ") + measure);
}

const json& RatioOf(const json& ranking, const std::string& label) {
  for (const json& ratio : ranking["ratios"])
    if (ratio["label"] == label) return ratio;
  throw std::runtime_error("no ratio of " + label);
}

// The step between two neighbours, whichever is the cheaper.
const json& StepBetween(const json& ranking, const std::string& a, const std::string& b) {
  for (const json& step : ranking["steps"])
    if ((step["cheaper"] == a && step["dearer"] == b) || (step["cheaper"] == b && step["dearer"] == a)) return step;
  throw std::runtime_error("no step between " + a + " and " + b);
}

// The step up to the dearest of the ranking, from whichever neighbour is below it: the
// reference and PlainDouble are close, and either may stand next to DelayedDouble.
const json& StepToTheDearest(const json& ranking) { return ranking["steps"].back(); }

const std::string PaddedPlain = std::string(PADDED_PLAIN_PATH) + ":RoundDoublePadded:double:";
const std::string PaddedDelayed = std::string(PADDED_DELAYED_PATH) + ":RoundDoublePadded:double:";

// Routines some forty dependent decrements apart. On a machine loaded far beyond its CPUs the
// rounds may be few and noisy, and each worker process meets a state of its own (with every
// core busy the medians of four processes lay up to ten times apart): twelve processes of
// eight rounds each, so that no one process decides, and three runs, of which one must tell
// them apart.
TEST(CliRank, RanksRoutinesThatDifferByConstructionApart) {
  constexpr int Rounds = 96;
  bool apart = false;
  std::string seen;
  for (int attempt = 0; attempt < 3 && !apart; ++attempt) {
    const TProcessResult run = TestCli(
        {"rank", "--rounds", std::to_string(Rounds), "--processes", "12", "--json", "DelayedDouble", "PlainDouble"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json document = ParseJson(run);
    // Rounds with a preempted trial are left out: those asked for counted, perhaps more run.
    EXPECT_GE(document["rounds"], Rounds);
    apart = true;
    for (const char* measure : {"sweep", "fixedArgument"}) {
      const json& ranking = RankingOf(document, measure);
      // The reference of the width runs although it was not named, and is the baseline.
      EXPECT_EQ(ranking["baseline"], "RoundDoubleRTL") << measure;
      const json& step = StepToTheDearest(ranking);
      EXPECT_EQ(step["pairs"], Rounds) << measure;
      EXPECT_EQ(RatioOf(ranking, "RoundDoubleRTL")["median"], 1.0);
      EXPECT_EQ(RatioOf(ranking, "DelayedDouble")["perRound"].size(), std::size_t{Rounds});
      const double apartBy = RatioOf(ranking, "DelayedDouble")["median"].get<double>() /
                             RatioOf(ranking, "PlainDouble")["median"].get<double>();
      apart = apart && step["dearer"] == "DelayedDouble" && step["significant"] == true && apartBy > 1.5;
      seen += std::string(measure) + ": " + ranking["order"].dump() + " " + step.dump() + "\n";
    }
    ASSERT_EQ(document["results"].size(), 3u);
    for (const json& result : document["results"]) {
      EXPECT_EQ(result["trials"], Rounds);
      EXPECT_EQ(result["conversionTiming"]["runs"].size(), std::size_t{Rounds});
    }
  }
  EXPECT_TRUE(apart) << seen;

  const TProcessResult text = TestCli({"rank", "--rounds", "8", "PlainDouble", "DelayedDouble"});
  ASSERT_EQ(text.exitStatus, 0) << text.err;
  EXPECT_TRUE(std::regex_search(text.out, std::regex(R"(\n  ranking: [\w <~?]*DelayedDouble[\w <~?]*\n)"))) << text.out;
  // The ratio first, the absolute costs beside it.
  EXPECT_TRUE(std::regex_search(
      text.out,
      std::regex(R"(\n  DelayedDouble\t\d+\.\d{3}x the reference \(\d+\.\d{3} to \d+\.\d{3}( within one process)?\), )"
                 R"([+-]\d+\.\d% of its step \([+-]\d+\.\d% to [+-]\d+\.\d%\); sweep step median )"
                 R"(\d+\.\d{3} ns, \d+\.\d{3} TSC ticks; per conversion less the loop )")))
      << text.out;
  EXPECT_NE(text.out.find("\n  RoundDoubleRTL\t1.000x, the baseline; "), std::string::npos) << text.out;
  EXPECT_NE(
      text.out.find(
          "\nDouble, cost of a stretch of the sweep relative to RoundDoubleRTL (the reference) in the same round:\n"),
      std::string::npos)
      << text.out;
}

// One routine built twice, the second with about 5% more delay per sweep step, each loaded with
// a label of its own: ranked in the same rounds, the delayed build is the dearer. On a machine
// loaded far beyond its CPUs most trials are preempted and the rounds that ran clean are few,
// and the worker processes' medians spread by more than the delay: twelve processes of eight
// rounds each, and five runs, of which one must tell the two apart.
TEST(CliRank, AFivePercentDelayIsDearerThanTheBaseline) {
  std::string seen;
  bool apart = false;
  for (int attempt = 0; attempt < 5 && !apart; ++attempt) {
    const TProcessResult run = Cli({"rank", "--rounds", "96", "--processes", "12", "--json", "--baseline", "plain",
                                    "--load", PaddedPlain + "plain", "--load", PaddedDelayed + "delayed"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const json document = ParseJson(run);
    const json& ranking = RankingOf(document, "sweep");
    EXPECT_EQ(ranking["baseline"], "plain");
    EXPECT_EQ(ranking["order"][0], "RoundDoubleRTL");
    const json& step = StepBetween(ranking, "plain", "delayed");
    const json& delayed = RatioOf(ranking, "delayed");
    // The verdict is the test's; the interval is the one a rerun falls in, and on a machine with
    // every core busy the processes differ by more than the delay (it may reach below 1).
    apart = step["cheaper"] == "plain" && step["significant"] == true && delayed["median"].get<double>() > 1.0 &&
            delayed["median"].get<double>() < 1.2 && delayed["low"].get<double>() < delayed["median"].get<double>();
    seen += step.dump() + "\n";
  }
  EXPECT_TRUE(apart) << seen;
}

// The same routine under two labels: the same code by construction, so the test must not tell
// them apart. At the 0.05 level one run in twenty may do so by chance; four runs in a row do so
// with a probability near 1e-5.
TEST(CliRank, ARoutineAgainstItselfIsIndistinguishable) {
  for (const char* measure : {"sweep", "fixedArgument"}) {
    bool indistinguishable = false;
    for (int attempt = 0; attempt < 4 && !indistinguishable; ++attempt) {
      const TProcessResult run = Cli({"rank", "--rounds", "12", "--json", "--baseline", "a", "--load",
                                      PaddedPlain + "a", "--load", PaddedPlain + "b"});
      ASSERT_EQ(run.exitStatus, 0) << run.err;
      indistinguishable = StepBetween(RankingOf(ParseJson(run), measure), "a", "b")["significant"] == false;
    }
    EXPECT_TRUE(indistinguishable) << measure;
  }
}

// A loaded routine's time limit bounds each of its trials, not the ranking: a ranking that takes
// longer than the limit in all is no hang of the routine.
TEST(CliRank, TheTimeLimitBoundsEachTrialNotTheRanking) {
  const TProcessResult run = Cli({"rank", "--rounds", "100", "--time-limit", "1", "--load", PaddedPlain + "plain"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  std::smatch header;
  ASSERT_TRUE(std::regex_search(run.out, header, std::regex(R"(^rank: \d+ rounds in (\d+\.\d) s )"))) << run.out;
  EXPECT_GT(std::stod(header[1]), 1.0) << "the ranking took less than the limit: nothing was shown";
  EXPECT_NE(run.out.find(", 100 rounds)\n"), std::string::npos) << run.out;
}

}  // namespace
