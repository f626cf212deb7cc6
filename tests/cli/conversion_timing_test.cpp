// The repeated benchmark's figures from given loop timings: the lines, the JSON and the spread
// warning.
#include "cli/conversion_timing.h"

#include <gtest/gtest.h>

namespace {

// A repetition from nanoseconds and ticks of its three loops, 100 steps each.
TConversionCost Cost(std::int64_t sweepNs, std::int64_t sweepTicks, std::int64_t baselineNs,
                     std::int64_t baselineTicks, std::int64_t fixedNs, std::int64_t fixedTicks) {
  // Each loop's ticks come before its nanoseconds here, the reverse of the parameters. The 200
  // after the 100 steps counts conversions, two per step; the baseline has none, so its cost can
  // only be given per step.
  return {{sweepTicks, sweepNs, 100, 200, 7, -7}, {baselineTicks, baselineNs, 100, 0, 1, 2},
          {fixedTicks, fixedNs, 100, 200, 1235, -1235}};
}

// GoogleTest builds a new fixture for each test, so the fourth repetition that the spread test
// adds does not reach the other tests.
class ConversionTimingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Less the loop: 5, 5.5, 5 ns and 12.5, 13.75, 12.5 ticks per conversion; the loop alone
    // 20, 20, 20.5 ns and 50, 50, 51.25 ticks per step; fixed 2, 2.095, 2.05 ns and 5, 5.25,
    // 5.125 ticks per conversion.
    timings_.Add(Cost(3000, 7500, 2000, 5000, 400, 1000), 10.0);
    timings_.Add(Cost(3100, 7750, 2000, 5000, 419, 1050), 10.2);
    // Sweep and baseline are both 50 ns slower than in the first repetition, so the difference
    // stays (3050 - 2050) / 200 = 5 ns. Subtracting another repetition's baseline would give a
    // different figure.
    timings_.Add(Cost(3050, 7625, 2050, 5125, 410, 1025), 10.4);
  }
  TConversionTimings timings_;
};

TEST_F(ConversionTimingsTest, LinesGiveMinMedianMaxInNanosecondsAndTicks) {
  // The fixed argument's median, 410 / 200 = 2.05 ns, is from the last repetition added, so the
  // figures have to be ordered by value and not by arrival.
  EXPECT_EQ(timings_.Lines(),
            (std::vector<std::string>{
                "  per conversion less the loop: min 5.000 median 5.000 max 5.500 ns, min 12.500 median 12.500 "
                "max 13.750 TSC ticks (the loop alone: median 20.000 ns, 50.000 ticks per step)",
                "  fixed argument 1234.5677: min 2.000 median 2.050 max 2.095 ns, min 5.000 median 5.125 max 5.250 "
                "TSC ticks per conversion"}));
  EXPECT_EQ(TConversionTimings{}.Lines(), std::vector<std::string>{});
}

TEST_F(ConversionTimingsTest, JsonHoldsEveryRepetitionAndTheSpreads) {
  const auto document = timings_.Json();
  ASSERT_EQ(document["runs"].size(), 3u);
  const auto& second = document["runs"][1];
  EXPECT_EQ(second["sweep"]["nanoseconds"], 3100);
  EXPECT_EQ(second["sweep"]["ticks"], 7750);
  EXPECT_EQ(second["baseline"]["conversions"], 0);
  EXPECT_EQ(second["fixedArgument"]["steps"], 100);
  EXPECT_DOUBLE_EQ(second["nsPerConversion"].get<double>(), 5.5);
  EXPECT_DOUBLE_EQ(second["ticksPerConversion"].get<double>(), 13.75);
  EXPECT_DOUBLE_EQ(second["fixedNsPerConversion"].get<double>(), 2.095);
  EXPECT_DOUBLE_EQ(second["fixedTicksPerConversion"].get<double>(), 5.25);
  EXPECT_DOUBLE_EQ(document["lessTheLoop"]["nsPerConversion"]["max"].get<double>(), 5.5);
  EXPECT_DOUBLE_EQ(document["lessTheLoop"]["ticksPerConversion"]["median"].get<double>(), 12.5);
  // Each figure has its own extremes: this maximum is the third repetition's 5125 / 100, while the
  // largest cost per conversion is the second's.
  EXPECT_DOUBLE_EQ(document["lessTheLoop"]["loopTicksPerStep"]["max"].get<double>(), 51.25);
  EXPECT_EQ(document["fixedArgument"]["value"].get<float>(), FixedArgument);
  EXPECT_DOUBLE_EQ(document["fixedArgument"]["ticksPerConversion"]["min"].get<double>(), 5.0);
}

TEST_F(ConversionTimingsTest, SpreadWarningNamesTheLoopsOverFivePercent) {
  // Every loop within 5%: 4%, 3.3%, 2.5% and 4.75%.
  EXPECT_EQ(timings_.SpreadWarning("RoundSingleTern2"), std::nullopt);

  // Sweep and baseline repeat the first repetition, so their spreads stay as they were. Only 11.0
  // / 10.0 and 440 / 400 pass the limit, and the warning must leave the other two loops out.
  timings_.Add(Cost(3000, 7500, 2000, 5000, 440, 1100), 11.0);
  EXPECT_EQ(timings_.SpreadWarning("RoundSingleTern2"),
            "RoundSingleTern2: repeated runs differ by more than 5% (max/min): window run 10.0%, fixed "
            "argument 10.0%");

  // One repetition has no spread.
  TConversionTimings once;
  // The 1 ns baseline is far from the other loops, yet must not count: a spread compares one loop
  // across repetitions, and with a single one max equals min.
  once.Add(Cost(3000, 7500, 1, 5000, 400, 1000), 10.0);
  EXPECT_EQ(once.SpreadWarning("RoundSingleTern2"), std::nullopt);
}

}  // namespace
