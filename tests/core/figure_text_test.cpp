#include "core/figure_text.h"

#include <stdexcept>

#include "core/control_word.h"
#include "x87_fixture.h"

namespace {

struct TFigureCase {
  double figure;
  // Expected text under precision Extended (any rounding), then under precision Single with
  // rmNearest, rmDown, rmUp, rmTruncate.
  const char* extended;
  const char* single[4];
};

// Under precision Single the scaled figure is rounded to 24 bits before FISTP: 1234.5 * 1e14
// becomes 123449995880824832 (rmNearest, rmDown, rmTruncate) or 123450004470759424 (rmUp); the
// larger a figure, the farther from a half it can move (a whole 8640000 rounded down reads
// 8639999.97 or so).
const TFigureCase FigureCases[] = {
    {0.0, "0", {"0", "0", "0", "0"}},
    {-0.0, "0", {"0", "0", "0", "0"}},
    {0.5, "1", {"0", "0", "1", "0"}},
    {2.5, "3", {"2", "2", "3", "2"}},
    {0.49, "0", {"0", "0", "0", "0"}},
    {1234.5, "1235", {"1234", "1234", "1235", "1234"}},
    {-1234.5, "-1235", {"-1234", "-1234", "-1235", "-1234"}},
    {-0.3, "0", {"0", "0", "0", "0"}},
    {999999.5, "1000000", {"1000000", "999999", "1000000", "999999"}},
    {0.09, "0", {"0", "0", "0", "0"}},
    {7.49, "7", {"7", "7", "7", "7"}},
    {8640000.0, "8640000", {"8640000", "8639999", "8640000", "8639999"}},
    {123456789.0, "123456789", {"123456791", "123456782", "123456791", "123456782"}},
};

using FigureTextTest = X87Test;

TEST_F(FigureTextTest, HalvesAwayFromZeroUnderPrecisionExtended) {
  for (unsigned rounding : AllRoundings) {
    Apply(pcExtended, rounding);
    for (const TFigureCase& c : FigureCases)
      EXPECT_EQ(FigureText(c.figure), c.extended) << c.figure << " rounding " << rounding;
  }
}

TEST_F(FigureTextTest, NearAHalfFollowsPrecisionSingleAndTheRoundingControl) {
  for (unsigned rounding : AllRoundings) {
    Apply(pcSingle, rounding);
    for (const TFigureCase& c : FigureCases)
      EXPECT_EQ(FigureText(c.figure), c.single[rounding]) << c.figure << " rounding " << rounding;
  }
}

TEST_F(FigureTextTest, UnderPrecisionDoubleOnlyRoundingUpLiftsAFigureJustBelowAHalf) {
  const double belowHalf = 0.49999999999999994;  // the Double next below 0.5
  for (unsigned rounding : AllRoundings) {
    Apply(pcDouble, rounding);
    EXPECT_EQ(FigureText(belowHalf), rounding == rmUp ? "1" : "0") << rounding;
    EXPECT_EQ(FigureText(1234.5), "1235") << rounding;
    EXPECT_EQ(FigureText(2.5), "3") << rounding;
  }
  Apply(pcExtended, rmUp);
  EXPECT_EQ(FigureText(belowHalf), "0");
}

TEST_F(FigureTextTest, LeavesTheControlWordAsItWas) {
  Apply(pcSingle, rmUp);
  const std::uint16_t before = ReadControlWord();
  FigureText(1234.5);
  EXPECT_EQ(ReadControlWord(), before);
}

TEST_F(FigureTextTest, RejectsFiguresBeyondEighteenDigits) {
  EXPECT_EQ(FigureText(999999999999999872.0), "999999999999999872");
  EXPECT_THROW(FigureText(1e18), std::out_of_range);
  EXPECT_THROW(FigureText(-1e18), std::out_of_range);
  EXPECT_THROW(FigureText(__builtin_nan("")), std::out_of_range);
}

}  // namespace
