// The edge cases and the random cases: what each set must hold, and that random cases are
// reproducible case by case.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>

#include "harness/cases/case_check.h"
#include "harness/cases/edge_cases.h"
#include "harness/cases/random_cases.h"

namespace {

bool Holds(const std::vector<TCaseOperand>& cases, TCaseOperand operand) {
  return std::ranges::find(cases, operand) != cases.end();
}

TCaseOperand D(double value) { return {std::bit_cast<std::uint64_t>(value), 0}; }
TCaseOperand D(std::uint64_t bits) { return {bits, 0}; }
TCaseOperand S(std::uint32_t bits) { return {bits, 0}; }
TCaseOperand X(std::uint16_t signExponent, std::uint64_t significand) { return {significand, signExponent}; }

TEST(EdgeCases, EachValueOnce) {
  for (TSweepWidth width : {TSweepWidth::Extended, TSweepWidth::Double, TSweepWidth::Single}) {
    const auto cases = EdgeCases(width);
    std::set<std::pair<std::uint64_t, std::uint16_t>> seen;
    for (const auto& c : cases) EXPECT_TRUE(seen.insert({c.bits, c.signExponent}).second) << c.bits;
  }
}

TEST(EdgeCases, DoubleHoldsTheValuesWhereTheStoreIsDecided) {
  const auto cases = EdgeCases(TSweepWidth::Double);
  const double two63 = 9223372036854775808.0;
  for (double v : {0.0,
                   -0.0,
                   5e-324,
                   -5e-324,
                   0x1p-1022,
                   -0x1p-1022,
                   0.5,
                   0.25,
                   1.5,
                   -2.5,
                   two63,
                   -two63,
                   std::nextafter(two63, 0.0),
                   std::nextafter(two63, 1e300),
                   std::nextafter(-two63, -1e300),
                   0x1p66,
                   4503599627370495.5,
                   1.7976931348623157e308,
                   -HUGE_VAL,
                   HUGE_VAL})
    EXPECT_TRUE(Holds(cases, D(v))) << v;
  // Largest subnormal; quiet NaN and signalling NaNs of several payloads, both signs.
  for (std::uint64_t bits : {0x000FFFFFFFFFFFFFull, 0x7FF8000000000000ull, 0xFFF8000000000000ull, 0x7FF0000000000001ull,
                             0xFFF7FFFFFFFFFFFFull, 0x7FFFFFFFFFFFFFFFull})
    EXPECT_TRUE(Holds(cases, D(bits))) << std::hex << bits;
  // Every power 2^k from 2^-1 to 2^64 with both neighbours.
  for (int k = -1; k <= 64; ++k) {
    const double p = std::ldexp(1.0, k);
    for (double v : {std::nextafter(p, 0.0), p, std::nextafter(p, 1e300)}) EXPECT_TRUE(Holds(cases, D(-v))) << v;
  }
}

// n + 0.5 exists at every exponent up to 2^(p-2); each has ties there, with their neighbours.
TEST(EdgeCases, TiesAtEveryExponentWhereTheyExist) {
  const auto doubles = EdgeCases(TSweepWidth::Double);
  const auto singles = EdgeCases(TSweepWidth::Single);
  std::set<int> doubleExponents, singleExponents;
  for (const auto& c : doubles) {
    const double v = std::bit_cast<double>(c.bits);
    if (std::isfinite(v) && std::fabs(std::fmod(v, 1.0)) == 0.5) {
      doubleExponents.insert(std::ilogb(v));
      EXPECT_TRUE(Holds(doubles, D(std::nextafter(v, 1e300))) && Holds(doubles, D(std::nextafter(v, -1e300)))) << v;
    }
  }
  for (const auto& c : singles) {
    const float v = std::bit_cast<float>(static_cast<std::uint32_t>(c.bits));
    if (std::isfinite(v) && std::fabs(std::fmod(v, 1.0f)) == 0.5f) singleExponents.insert(std::ilogb(v));
  }
  for (int e = -1; e <= 51; ++e) EXPECT_TRUE(doubleExponents.contains(e)) << e;
  for (int e = -1; e <= 22; ++e) EXPECT_TRUE(singleExponents.contains(e)) << e;
  EXPECT_FALSE(doubleExponents.contains(52));
}

TEST(EdgeCases, ExtendedHoldsEveryEncodingClass) {
  const auto cases = EdgeCases(TSweepWidth::Extended);
  const std::uint64_t top = 1ull << 63;
  for (TCaseOperand operand : {
           X(0x0000, 0),
           X(0x8000, 0),  // zeros
           X(0x0000, 1),
           X(0x0000, top - 1),
           X(0x8000, 1),  // denormals
           X(0x0000, top),
           X(0x8000, ~0ull),  // pseudo-denormals
           X(0x0001, top),    // smallest normal
           X(0x403E, top),
           X(0xC03E, top),
           X(0x403D, ~0ull),  // 2^63, -2^63, below 2^63
           X(0x403D, top | 3),
           X(0x403D, top | 2),  // 2^62 + 1.5 and 2^62 + 1
           X(0x7FFE, ~0ull),
           X(0x7FFF, top),
           X(0xFFFF, top),  // largest, infinities
           X(0x7FFF, top | (top >> 1)),
           X(0x7FFF, top | 1),  // quiet and signalling NaN
           X(0x3FFF, 0),
           X(0x403E, 1),
           X(0xFFFE, top >> 1),  // unnormals, unnormal zero
           X(0x7FFF, 0),
           X(0xFFFF, 0),  // pseudo-infinities
           X(0x7FFF, top >> 1),
           X(0x7FFF, 1),  // pseudo-NaNs
       })
    EXPECT_TRUE(Holds(cases, operand)) << std::hex << operand.signExponent << " " << operand.bits;
}

TEST(EdgeCases, SingleHoldsSubnormalsAndNans) {
  const auto cases = EdgeCases(TSweepWidth::Single);
  for (std::uint32_t bits : {0x00000001u, 0x807FFFFFu, 0x00800000u, 0x5F000000u, 0xDF000000u, 0x5EFFFFFFu, 0x7F7FFFFFu,
                             0xFF800000u, 0x7FC00000u, 0x7F800001u, 0xFFBFFFFFu})
    EXPECT_TRUE(Holds(cases, S(bits))) << std::hex << bits;
}

TEST(RandomCases, SameSeedAndIndexSameCaseWhateverTheRange) {
  const TCaseSource whole = RandomCases(TSweepWidth::Extended, 42, 0, 1000);
  const TCaseSource part = RandomCases(TSweepWidth::Extended, 42, 600, 400);
  std::vector<TCaseOperand> a(1000), b(400);
  whole.fill(0, a);
  part.fill(0, b);
  for (std::size_t i = 0; i < b.size(); ++i) EXPECT_EQ(a[600 + i], b[i]) << i;
  EXPECT_EQ(a[7], RandomCase(TSweepWidth::Extended, 42, 7));
  int differ = 0;
  for (std::uint64_t i = 0; i < 100; ++i)
    differ += RandomCase(TSweepWidth::Double, 1, i) != RandomCase(TSweepWidth::Double, 2, i);
  EXPECT_GE(differ, 95);
}

// Uniform patterns alone would put about 3% of the Doubles between 2^-2 and 2^66, where the
// result is decided; the weighted half puts three quarters of its own there. Both halves reach
// infinities and NaNs, subnormals and the Extended encodings the x87 does not support.
TEST(RandomCases, WeightedTowardsTheDecidingRange) {
  int deciding = 0, subnormal = 0, special = 0;
  constexpr int Count = 100000;
  for (std::uint64_t i = 0; i < Count; ++i) {
    const double v = std::fabs(std::bit_cast<double>(RandomCase(TSweepWidth::Double, 9, i).bits));
    deciding += v >= 0.25 && v < 0x1p66;
    subnormal += v != 0 && v < 0x1p-1022;
    special += !std::isfinite(v);
  }
  EXPECT_GT(deciding, Count * 35 / 100);
  EXPECT_LT(deciding, Count * 45 / 100);
  EXPECT_GT(subnormal, Count / 200);
  EXPECT_GT(special, Count / 200);
  int unsupported = 0;
  for (std::uint64_t i = 0; i < Count; ++i) {
    const TCaseOperand c = RandomCase(TSweepWidth::Extended, 9, i);
    unsupported += (c.signExponent & 0x7FFF) != 0 && (c.bits >> 63) == 0;
  }
  EXPECT_GT(unsupported, Count / 10);
}

// Significands with long runs: most weighted Doubles have at most a few changes between ones and
// zeros in their 52 fraction bits, where a uniform pattern has about 26.
TEST(RandomCases, SignificandsWithLongRuns) {
  int fewChanges = 0;
  constexpr int Count = 10000;
  for (std::uint64_t i = 0; i < Count; ++i) {
    const std::uint64_t fraction = RandomCase(TSweepWidth::Double, 3, i).bits & ((1ull << 52) - 1);
    const int changes = std::popcount((fraction ^ (fraction >> 1)) & ((1ull << 51) - 1));
    fewChanges += changes <= 10;
  }
  EXPECT_GT(fewChanges, Count * 45 / 100);
}

}  // namespace
