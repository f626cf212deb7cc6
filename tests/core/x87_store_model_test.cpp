// The store model against GNU MPFR: every value is built exactly from its bits, rounded to an
// integer by MPFR under the matching rounding mode, and the integer indefinite with the invalid
// flag expected wherever MPFR says the rounded value does not fit a 64-bit integer.
#include "core/x87_store_model.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/control_word.h"
#include "mpfr_exact.h"
#include "store_samples.h"

namespace {

constexpr unsigned AllRoundings[] = {rmNearest, rmDown, rmUp, rmTruncate};

// The store's outcome computed by MPFR from an exact value (NaN and infinities are NaN and
// infinities of MPFR and do not fit).
TStoreOutcome MpfrStore(mpfr_ptr value, unsigned rounding) {
  const mpfr_rnd_t mode = MpfrRounding(rounding);
  if (!mpfr_fits_intmax_p(value, mode)) return {INT64_MIN, true, false};
  mpfr_clear_flags();
  const intmax_t result = mpfr_get_sj(value, mode);
  return {static_cast<std::int64_t>(result), false, mpfr_inexflag_p() != 0};
}

TStoreOutcome MpfrSingle(std::uint32_t bits, unsigned rounding) {
  TExactNumber value;
  mpfr_set_flt(value.get(), std::bit_cast<float>(bits), MPFR_RNDN);
  return MpfrStore(value.get(), rounding);
}

TStoreOutcome MpfrDouble(std::uint64_t bits, unsigned rounding) {
  TExactNumber value;
  mpfr_set_d(value.get(), std::bit_cast<double>(bits), MPFR_RNDN);
  return MpfrStore(value.get(), rounding);
}

// Built from the significand and exponent: mpfr_set_ld would take the value through a compiler
// copy of a long double. Only the encodings the x87 supports have an MPFR value.
TStoreOutcome MpfrExtended(TExtendedBits bits, unsigned rounding) {
  TExactNumber value;
  SetExtended(value.get(), bits);
  return MpfrStore(value.get(), rounding);
}

std::string Hex(std::uint64_t bits, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(bits));
  return text;
}

::testing::AssertionResult Agrees(const TStoreOutcome& model, const TStoreOutcome& mpfr, const std::string& what,
                                  unsigned rounding) {
  if (model == mpfr) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << " rounding " << rounding << ": model " << model.result << " I"
                                       << model.invalid << " P" << model.inexact << ", MPFR " << mpfr.result << " I"
                                       << mpfr.invalid << " P" << mpfr.inexact;
}

void CheckPatterns(const std::vector<std::uint32_t>& patterns) {
  for (unsigned rounding : AllRoundings)
    for (std::uint32_t bits : patterns)
      ASSERT_TRUE(Agrees(ModelStoreSingle(bits, rounding), MpfrSingle(bits, rounding), Hex(bits, 8), rounding));
}

void CheckPatterns(const std::vector<std::uint64_t>& patterns) {
  for (unsigned rounding : AllRoundings)
    for (std::uint64_t bits : patterns)
      ASSERT_TRUE(Agrees(ModelStoreDouble(bits, rounding), MpfrDouble(bits, rounding), Hex(bits, 16), rounding));
}

void CheckPatterns(const std::vector<TExtendedBits>& patterns) {
  for (unsigned rounding : AllRoundings)
    for (const TExtendedBits& bits : patterns) {
      if (!ExtendedSupported(bits)) continue;
      ASSERT_TRUE(Agrees(ModelStoreExtended(bits, rounding), MpfrExtended(bits, rounding),
                         Hex(bits.signExponent, 4) + Hex(bits.significand, 16), rounding));
    }
}

constexpr std::uint64_t Seed = 20261222;
constexpr std::size_t RandomCount = 40000;

// Each width's patterns through the same checks.
template <typename Format>
class StoreModelAgainstMpfrPerWidth : public testing::Test {};
using Formats = testing::Types<SingleFormat, DoubleFormat, ExtendedFormat>;
TYPED_TEST_SUITE(StoreModelAgainstMpfrPerWidth, Formats);

TYPED_TEST(StoreModelAgainstMpfrPerWidth, EdgeCases) { CheckPatterns(EdgePatterns<TypeParam>()); }
TYPED_TEST(StoreModelAgainstMpfrPerWidth, RandomSample) { CheckPatterns(RandomPatterns<TypeParam>(Seed, RandomCount)); }

// The cases where the answer is best known by heart, so that a fault shared by the model and
// the way MPFR is asked here still shows.
struct KnownCase {
  const char* name;
  std::uint64_t doubleBits;
  unsigned rounding;
  TStoreOutcome expected;
};

TEST(StoreModelAgainstMpfr, KnownDoubleResults) {
  const KnownCase cases[] = {
      {"2.5 to nearest even", 0x4004000000000000, rmNearest, {2, false, true}},
      {"3.5 to nearest even", 0x400C000000000000, rmNearest, {4, false, true}},
      {"-2.5 down", 0xC004000000000000, rmDown, {-3, false, true}},
      {"-2.5 truncated", 0xC004000000000000, rmTruncate, {-2, false, true}},
      {"smallest subnormal up", 0x0000000000000001, rmUp, {1, false, true}},
      {"negative smallest subnormal down", 0x8000000000000001, rmDown, {-1, false, true}},
      {"-0 exact", 0x8000000000000000, rmDown, {0, false, false}},
      {"-2^63 exact", 0xC3E0000000000000, rmNearest, {INT64_MIN, false, false}},
      {"2^63 out of range", 0x43E0000000000000, rmTruncate, {INT64_MIN, true, false}},
      {"largest Double below 2^63", 0x43DFFFFFFFFFFFFF, rmNearest, {0x7FFFFFFFFFFFFC00, false, false}},
      {"infinity", 0x7FF0000000000000, rmNearest, {INT64_MIN, true, false}},
      {"signalling NaN", 0x7FF0000000000001, rmUp, {INT64_MIN, true, false}},
  };
  for (const KnownCase& c : cases) {
    EXPECT_EQ(ModelStoreDouble(c.doubleBits, c.rounding), c.expected) << c.name;
    EXPECT_EQ(MpfrDouble(c.doubleBits, c.rounding), c.expected) << c.name;
  }
}

// 2^63 - 0.5 is the one Extended value between 2^63 - 1 and 2^63: it rounds into range or out of
// it depending on the direction, and its negation always stays in range.
TEST(StoreModelAgainstMpfr, ExtendedJustBelowTwoToThe63) {
  const TExtendedBits below{0xFFFFFFFFFFFFFFFF, 0x403D};
  const TExtendedBits negated{0xFFFFFFFFFFFFFFFF, 0xC03D};
  for (unsigned rounding : AllRoundings) {
    EXPECT_TRUE(Agrees(ModelStoreExtended(below, rounding), MpfrExtended(below, rounding), "2^63-0.5", rounding));
    EXPECT_TRUE(
        Agrees(ModelStoreExtended(negated, rounding), MpfrExtended(negated, rounding), "-(2^63-0.5)", rounding));
  }
  EXPECT_EQ(ModelStoreExtended(below, rmUp), (TStoreOutcome{INT64_MIN, true, false}));
  EXPECT_EQ(ModelStoreExtended(below, rmTruncate), (TStoreOutcome{INT64_MAX, false, true}));
  EXPECT_EQ(ModelStoreExtended(negated, rmNearest), (TStoreOutcome{INT64_MIN, false, true}));
}

// The exhaustive check's fast path gives what the model gives pattern by pattern: on runs of
// every exponent, across exponent boundaries and with strides, it finds no mismatch where the
// results and flags are the model's own, and finds a changed result or flag at its index.
TEST(StoreModelFastPath, FindsExactlyTheFirstMismatchOfARun) {
  std::mt19937_64 random(Seed);
  constexpr std::uint64_t Strides[] = {1, 7, 4099, 65537, 1 << 20};
  for (int run = 0; run < 4000; ++run) {
    const unsigned rounding = AllRoundings[run % 4];
    const std::uint64_t stride = Strides[random() % 5];
    const std::uint64_t count = 1 + random() % 256;
    // The first pattern: a random sign and exponent (every one of them is met), random fraction.
    const std::uint64_t first = random() % ((std::uint64_t{1} << 32) - (count - 1) * stride);
    std::vector<std::int64_t> results(count);
    std::vector<std::uint16_t> statuses(count);
    bool anyInvalid = false;
    for (std::uint64_t i = 0; i < count; ++i) {
      const TStoreOutcome model = ModelStoreSingle(static_cast<std::uint32_t>(first + i * stride), rounding);
      results[i] = model.result;
      statuses[i] = model.invalid ? 0x0001 : 0x0020;
      anyInvalid |= model.invalid;
    }
    const std::string where = Hex(first, 8) + " stride " + std::to_string(stride) + " count " + std::to_string(count) +
                              " rounding " + std::to_string(rounding);
    ASSERT_EQ(FirstSingleModelMismatch(first, stride, results.data(), statuses.data(), count, rounding), count)
        << where;
    if (!anyInvalid) {
      ASSERT_EQ(FirstSingleModelMismatch(first, stride, results.data(), nullptr, count, rounding), count) << where;
    }
    const std::uint64_t wrong = random() % count;
    if (run % 2 == 0)
      results[wrong] += 1;
    else
      statuses[wrong] ^= 0x0001;
    ASSERT_EQ(FirstSingleModelMismatch(first, stride, results.data(), statuses.data(), count, rounding), wrong)
        << where << " changed at " << wrong;
  }
}

}  // namespace
