// Which of a width's rounds rank counts, on fixed preemption data: "." a round that ran clean,
// "P" one with a preempted trial.
#include "harness/timing/round_choice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TRoundPreemption Rounds(const std::string& pattern) {
  TRoundPreemption preempted;
  for (const char round : pattern) preempted.push_back(round == 'P');
  return preempted;
}

struct TChoiceCase {
  const char* name;
  std::string rounds;
  TRoundRule rule;
  bool enough;  // the width's rounds are enough to stop on
  std::vector<std::size_t> counted;
  int leftOut;
  int keptPreempted;
};

TEST(RoundChoice, CountsCleanRoundsAndFallsBackWhenTooFewRanClean) {
  const TRoundRule three{3, true}, sixForATime{6, false};
  const TChoiceCase cases[] = {
      {"no preemption, --rounds", ".....", three, true, {0, 1, 2}, 0, 0},
      {"no preemption, for a time", "........", sixForATime, true, {0, 1, 2, 3, 4, 5, 6, 7}, 0, 0},
      {"preempted rounds left out", ".P.P.", three, true, {0, 2, 4}, 2, 0},
      {"left out up to the last counted round only", ".P..PP", three, true, {0, 2, 3}, 1, 0},
      {"for a time every preempted round is left out", "..P....P.P", sixForATime, true, {0, 1, 3, 4, 5, 6, 8}, 3, 0},
      {"exactly enough ran clean", "PP.P.P.", three, true, {2, 4, 6}, 4, 0},
      {"too few clean yet", "PP.P.PP", three, false, {0, 1, 2}, 0, 2},
      {"too few clean yet, for a time", ".P...", sixForATime, false, {0, 1, 2, 3, 4}, 0, 1},
      {"fallback: too few clean after three times as many", "PP.PPPP.P", three, true, {0, 1, 2}, 0, 2},
      {"fallback for a time: all counted",
       "P.P.P.P.P.PPPPPPPP",
       sixForATime,
       true,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
       0,
       13},
      {"every round preempted", "PPPPPPPPP", three, true, {0, 1, 2}, 0, 3},
      {"nothing run yet", "", three, false, {}, 0, 0},
  };
  for (const TChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TRoundPreemption preempted = Rounds(c.rounds);
    EXPECT_EQ(WidthRoundsEnough(preempted, c.rule), c.enough);
    const TRoundChoice choice = ChooseRounds(preempted, c.rule);
    EXPECT_EQ(choice.counted, c.counted);
    EXPECT_EQ(choice.leftOut, c.leftOut);
    EXPECT_EQ(choice.keptPreempted, c.keptPreempted);
  }
}

TEST(RoundChoice, RuleOfTheOptions) {
  EXPECT_EQ(RoundRuleOf(12).wanted, 12);
  EXPECT_TRUE(RoundRuleOf(12).capped);
  EXPECT_EQ(RoundRuleOf(std::nullopt).wanted, 6);  // the fewest a median interval takes
  EXPECT_FALSE(RoundRuleOf(std::nullopt).capped);
}

// Rounds run as rank runs them, every width in every round, until the rounds of every width are
// enough to stop on; the progress after each round.
struct TSimulated {
  std::map<TSweepWidth, TRoundPreemption> preempted;
  std::vector<int> progress;
};
TSimulated RunRounds(const std::map<TSweepWidth, std::string>& pattern, const TRoundRule& rule) {
  TSimulated run;
  for (const auto& [width, rounds] : pattern) run.preempted[width] = {};
  for (std::size_t round = 0; !RoundsEnough(run.preempted, rule); ++round) {
    for (auto& [width, flags] : run.preempted) flags.push_back(pattern.at(width).at(round) == 'P');
    run.progress.push_back(RoundsCountedSoFar(run.preempted, rule));
  }
  return run;
}

// Each width counts its own clean rounds and leaves out its own preempted ones; one preempted
// throughout falls back on its own, and the others run on clean beside it.
TEST(RoundChoice, EveryWidthReachesItsCountWithItsOwnRoundsLeftOut) {
  const TRoundRule rule{4, true};
  const std::string extended = ".PP......P.P", dbl = "P....P....P.";
  const TSimulated two = RunRounds({{TSweepWidth::Extended, extended}, {TSweepWidth::Double, dbl}}, rule);
  EXPECT_EQ(two.progress, (std::vector<int>{0, 1, 1, 2, 3, 4}));  // Double had its 4 a round before Extended
  const TRoundChoice twoDouble = ChooseRounds(two.preempted.at(TSweepWidth::Double), rule);
  EXPECT_EQ(twoDouble.counted, (std::vector<std::size_t>{1, 2, 3, 4}));
  EXPECT_EQ(twoDouble.leftOut, 1);  // round 5 came after its fourth counted
  EXPECT_EQ(ChooseRounds(two.preempted.at(TSweepWidth::Extended), rule).leftOut, 2);

  const TSimulated three = RunRounds(
      {{TSweepWidth::Extended, extended}, {TSweepWidth::Double, dbl}, {TSweepWidth::Single, "PPPPPPPPPPPPP"}}, rule);
  ASSERT_EQ(three.progress.size(), 12u);  // Single falls back after three times the rounds
  const TRoundChoice single = ChooseRounds(three.preempted.at(TSweepWidth::Single), rule);
  EXPECT_EQ(single.counted, (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(single.leftOut, 0);
  EXPECT_EQ(single.keptPreempted, 4);
  const TRoundChoice threeExtended = ChooseRounds(three.preempted.at(TSweepWidth::Extended), rule);
  EXPECT_EQ(threeExtended.counted, (std::vector<std::size_t>{0, 3, 4, 5}));
  EXPECT_EQ(threeExtended.leftOut, 2);  // rounds 9 and 11 came after its fourth counted
  EXPECT_EQ(threeExtended.keptPreempted, 0);
  const TRoundChoice threeDouble = ChooseRounds(three.preempted.at(TSweepWidth::Double), rule);
  EXPECT_EQ(threeDouble.counted, twoDouble.counted);
  EXPECT_EQ(threeDouble.leftOut, 1);
}

}  // namespace
