// The signed-rank test on fixed data, against values computed independently: by hand for the
// first two, the others by signed_rank_model.py (every sign assignment enumerated with exact
// fractions; the normal approximation by its textbook formula).
#include "harness/statistics/paired_statistics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

std::vector<double> NormalWithTies() {
  std::vector<double> values;
  for (int i = 0; i < 60; ++i) values.push_back(((i * 7) % 11 - 4) * 0.25);
  return values;
}

TEST(PairedStatisticsTest, SignedRankAgainstIndependentValues) {
  struct {
    const char* name;
    std::vector<double> differences;
    std::size_t zeros;
    double wPlus;
    double p;
    bool exact;
  } const cases[] = {
      // Ranks 1..6 all positive: W+ = 21, reached by one of 2^6 sign assignments; two-sided 2/64.
      {"all positive", {1, 2, 3, 4, 5, 6}, 0, 21, 2.0 / 64, true},
      // The zeros are left out: ranks 1..6 over 1, 2, ..., 6 with rank 2 negative, W+ = 19;
      // W+ >= 19 for 3 assignments (those with W- <= 2), two-sided 6/64.
      {"zeros left out", {0, 0, 1, -2, 3, 4, 5, 6}, 2, 19, 6.0 / 64, true},
      {"ties and zeros", {0.5, -0.5, 1, 1, -2, 3, 3, 3, 0, -4, 5, 0.5}, 1, 48, 0.197265625, true},
      {"balanced", {1, -2, 3, -4, -5, 6, 7, -8}, 0, 17, 0.9453125, true},
      {"normal with ties", NormalWithTies(), 5, 1045, 0.02092112294230832, false},
  };
  for (const auto& c : cases) {
    const TSignedRankResult result = WilcoxonSignedRank(c.differences);
    EXPECT_EQ(result.pairs, c.differences.size()) << c.name;
    EXPECT_EQ(result.zeros, c.zeros) << c.name;
    EXPECT_EQ(result.wPlus, c.wPlus) << c.name;
    EXPECT_NEAR(result.p, c.p, 1e-12 + 1e-9 * c.p) << c.name;
    EXPECT_EQ(result.exact, c.exact) << c.name;
    // The test is symmetric: every sign turned round gives the same p.
    std::vector<double> negated = c.differences;
    for (double& d : negated) d = -d;
    EXPECT_NEAR(WilcoxonSignedRank(negated).p, c.p, 1e-12 + 1e-9 * c.p) << c.name;
  }
}

TEST(PairedStatisticsTest, NothingButZerosShowsNoDifference) {
  for (const std::vector<double>& differences : {std::vector<double>{}, std::vector<double>(40, 0.0)}) {
    const TSignedRankResult result = WilcoxonSignedRank(differences);
    EXPECT_EQ(result.p, 1.0);
    EXPECT_EQ(result.zeros, differences.size());
  }
  // Every difference the same size: one group of ties, W+ decides alone. Six of one sign reach
  // the smallest p a sample of six can reach.
  EXPECT_NEAR(WilcoxonSignedRank(std::vector<double>(6, 0.01)).p, 2.0 / 64, 1e-15);
  // Past the exact limit, the approximation with every value tied has variance left and a p
  // near zero for 200 of one sign.
  EXPECT_LT(WilcoxonSignedRank(std::vector<double>(200, 0.01)).p, 1e-30);
}

}  // namespace
