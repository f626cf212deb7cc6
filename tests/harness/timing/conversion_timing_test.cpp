// The repeated benchmark's figures from given loop timings: the lines, the JSON and the spread
// warning.
#include <gtest/gtest.h>

#include "core/control_word.h"
#include "harness/timing/conversion_timing_views.h"

namespace {

// A repetition from nanoseconds and ticks of its three loops, 100 steps each.
TConversionCost Cost(std::int64_t sweepNs, std::int64_t sweepTicks, std::int64_t baselineNs, std::int64_t baselineTicks,
                     std::int64_t fixedNs, std::int64_t fixedTicks) {
  return {{sweepTicks, sweepNs, 100, 200, 7, -7},
          {baselineTicks, baselineNs, 100, 0, 1, 2},
          {fixedTicks, fixedNs, 100, 200, 1235, -1235}};
}

class ConversionTimingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Less the loop: 5, 5.5, 5 ns and 12.5, 13.75, 12.5 ticks per conversion; the loop alone
    // 20, 20, 20.5 ns and 50, 50, 51.25 ticks per step; fixed 2, 2.095, 2.05 ns and 5, 5.25,
    // 5.125 ticks per conversion.
    timings_.Add(Cost(3000, 7500, 2000, 5000, 400, 1000), 10.0);
    timings_.Add(Cost(3100, 7750, 2000, 5000, 419, 1050), 10.2);
    timings_.Add(Cost(3050, 7625, 2050, 5125, 410, 1025), 10.4);
  }
  TConversionTimings timings_;
};

TEST_F(ConversionTimingsTest, LinesGiveMinMedianMaxInNanosecondsAndTicks) {
  EXPECT_EQ(ConversionTimingsLines(timings_),
            (std::vector<std::string>{
                "  per conversion less the loop: min 5.000 median 5.000 max 5.500 ns, min 12.500 median 12.500 "
                "max 13.750 TSC ticks (the loop alone: median 20.000 ns, 50.000 ticks per step)",
                "  fixed argument 1234.5677: min 2.000 median 2.050 max 2.095 ns, min 5.000 median 5.125 max 5.250 "
                "TSC ticks per conversion"}));
  EXPECT_EQ(ConversionTimingsLines(TConversionTimings{}), std::vector<std::string>{});
}

TEST_F(ConversionTimingsTest, JsonHoldsEveryRepetitionAndTheSpreads) {
  const auto document = ConversionTimingsJson(timings_);
  ASSERT_EQ(document["runs"].size(), 3u);
  const auto& second = document["runs"][1];
  EXPECT_EQ(second["sweep"]["nanoseconds"], 3100);
  EXPECT_EQ(second["sweep"]["ticks"], 7750);
  EXPECT_EQ(second["baseline"]["conversions"], 0);
  EXPECT_EQ(second["fixedArgument"]["steps"], 100);
  // A repetition's cost less the loop is not given alone: it may lie below zero.
  EXPECT_FALSE(second.contains("nsPerConversion"));
  EXPECT_DOUBLE_EQ(second["fixedNsPerConversion"].get<double>(), 2.095);
  EXPECT_DOUBLE_EQ(second["fixedTicksPerConversion"].get<double>(), 5.25);
  EXPECT_EQ(document["lessTheLoop"]["nsPerConversion"]["belowResolution"], false);
  EXPECT_DOUBLE_EQ(document["lessTheLoop"]["nsPerConversion"]["max"].get<double>(), 5.5);
  EXPECT_DOUBLE_EQ(document["lessTheLoop"]["ticksPerConversion"]["median"].get<double>(), 12.5);
  EXPECT_DOUBLE_EQ(document["lessTheLoop"]["loopTicksPerStep"]["max"].get<double>(), 51.25);
  EXPECT_EQ(document["fixedArgument"]["value"].get<float>(), FixedArgument);
  EXPECT_DOUBLE_EQ(document["fixedArgument"]["ticksPerConversion"]["min"].get<double>(), 5.0);
}

// What compare reads back from a document is what was measured: the same figures and lines.
TEST_F(ConversionTimingsTest, JsonReadsBackAsTheSameTimings) {
  const TConversionTimings read =
      ConversionTimingsFromJson(nlohmann::json::parse(ConversionTimingsJson(timings_).dump()));
  EXPECT_EQ(read.Count(), timings_.Count());
  for (TCostMeasure measure :
       {TCostMeasure::LessLoopNanoseconds, TCostMeasure::LessLoopTicks, TCostMeasure::FixedNanoseconds,
        TCostMeasure::FixedTicks, TCostMeasure::LoopNanosecondsPerStep, TCostMeasure::LoopTicksPerStep})
    EXPECT_EQ(read.Values(measure), timings_.Values(measure));
  EXPECT_EQ(ConversionTimingsLines(read), ConversionTimingsLines(timings_));
  EXPECT_EQ(ConversionTimingsFromJson(ConversionTimingsJson(TConversionTimings{})).Count(), 0u);
  EXPECT_THROW(ConversionTimingsFromJson(nlohmann::json{{"runs", {{{"sweep", 1}}}}}), nlohmann::json::exception);
  EXPECT_THROW(ConversionTimingsFromJson(nlohmann::json::object()), nlohmann::json::exception);
}

// A cost less the loop at or below zero in any repetition (without an interval), or an interval
// reaching down to zero, is below resolution: never shown as a cost, only as what it is at most.
TEST(CostEstimateTest, BelowResolutionIsNeverShownBelowZero) {
  struct {
    std::vector<double> ns, ticks;
    std::string text;
  } const cases[] = {
      {{-1.0, 0.116}, {-2.5, 0.29}, "below resolution (every repetition up to 0.116 ns, 0.290 TSC ticks)"},
      {{-1.0, -0.5}, {-2.5, -1.2}, "below resolution (every repetition up to 0.000 ns, 0.000 TSC ticks)"},
      {{1, 2, 3}, {2, 4, 6}, "min 1.000 median 2.000 max 3.000 ns, min 2.000 median 4.000 max 6.000 TSC ticks"},
      // Six values: the interval is minimum to maximum (coverage 1 - 2/64).
      {{-0.2, 0.1, 0.3, 0.2, 0.4, 0.5},
       {-0.5, 0.25, 0.75, 0.5, 1, 1.25},
       "below resolution (95% interval of the median up to 0.500 ns, 1.250 TSC ticks)"},
      {{1.1, 1.0, 1.3, 1.2, 1.4, 1.5},
       {2.2, 2.0, 2.6, 2.4, 2.8, 3.0},
       "median 1.250 ns (95% interval 1.000 to 1.500), median 2.500 TSC ticks (95% interval 2.000 to 3.000)"},
  };
  for (const auto& c : cases) {
    const TCostEstimate ns = EstimateCost(c.ns), ticks = EstimateCost(c.ticks);
    EXPECT_EQ(CostText(ns, ticks), c.text);
    const auto json = CostJson(ns);
    EXPECT_EQ(json["belowResolution"], !ns.resolved);
    for (const auto& [key, value] : json.items()) {
      if (value.is_number()) {
        EXPECT_GE(value.get<double>(), 0) << key << " of " << c.text;
      }
    }
  }
}

TEST_F(ConversionTimingsTest, SpreadWarningNamesTheLoopsOverFivePercent) {
  // Every loop within 5%: 4%, 3.3%, 2.5% and 4.75%.
  EXPECT_EQ(timings_.SpreadWarning("RoundSingleTern2"), std::nullopt);

  timings_.Add(Cost(3000, 7500, 2000, 5000, 440, 1100), 11.0);
  EXPECT_EQ(timings_.SpreadWarning("RoundSingleTern2"),
            "RoundSingleTern2: repeated runs differ by more than 5% (max/min): window run 10.0%, fixed "
            "argument 10.0%");

  // The threshold reads the same under any rounding control (printf follows the x87's).
  const unsigned rounding = ApplyRoundingControl(rmUp);
  const auto underUp = timings_.SpreadWarning("RoundSingleTern2");
  ApplyRoundingControl(rounding);
  ASSERT_TRUE(underUp.has_value());
  EXPECT_TRUE(underUp->starts_with("RoundSingleTern2: repeated runs differ by more than 5% (max/min): ")) << *underUp;

  // One repetition has no spread.
  TConversionTimings once;
  once.Add(Cost(3000, 7500, 1, 5000, 400, 1000), 10.0);
  EXPECT_EQ(once.SpreadWarning("RoundSingleTern2"), std::nullopt);
}

}  // namespace
