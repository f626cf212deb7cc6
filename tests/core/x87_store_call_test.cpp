// The store model against the x87 itself: the reference's entry points called through
// CallStore* under every rounding control and precision control, on the edge cases, a random
// sample and every Extended encoding class; and what CallStore* itself guarantees.
#include "core/x87_store_call.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "core/candidates.h"
#include "core/control_word.h"
#include "core/x87_store_model.h"
#include "store_samples.h"
#include "x87_fixture.h"

namespace {

class StoreCallTest : public X87Test {
 public:
  // The start-up word with the given fields and the invalid exception masked, so that an invalid
  // store is a flag and not a fault.
  static void LoadMasked(unsigned precision, unsigned rounding) {
    LoadControlWord(static_cast<std::uint16_t>((StartupControlWord & ~(RoundingControlMask | PrecisionControlMask)) |
                                               (rounding << 10) | (precision << 8) | 0x0001));
  }
};

std::string Text(const TStoreOutcome& outcome) {
  char text[64];
  std::snprintf(text, sizeof text, "%016llx I%d P%d", static_cast<unsigned long long>(outcome.result), outcome.invalid,
                outcome.inexact);
  return text;
}

std::string Where(const char* operand, unsigned precision, unsigned rounding) {
  return std::string(operand) + " precision " + std::to_string(precision) + " rounding " + std::to_string(rounding);
}

std::string OperandText(std::uint32_t bits) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", bits);
  return text;
}
std::string OperandText(std::uint64_t bits) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
  return text;
}
std::string OperandText(const TExtendedBits& bits) {
  return OperandText(std::uint32_t{bits.signExponent}).substr(4) + " " + OperandText(bits.significand);
}

// The reference on the unit and the model, for each width's patterns.
TStoreOutcome UnitStore(std::uint32_t bits) { return CallStoreSingle(ReferenceRoundSingle, bits); }
TStoreOutcome UnitStore(std::uint64_t bits) { return CallStoreDouble(ReferenceRoundDouble, bits); }
TStoreOutcome UnitStore(const TExtendedBits& bits) { return CallStoreExtended(ReferenceRoundExtended, &bits); }
TStoreOutcome ModelStore(std::uint32_t bits, unsigned rounding) { return ModelStoreSingle(bits, rounding); }
TStoreOutcome ModelStore(std::uint64_t bits, unsigned rounding) { return ModelStoreDouble(bits, rounding); }
TStoreOutcome ModelStore(const TExtendedBits& bits, unsigned rounding) { return ModelStoreExtended(bits, rounding); }

template <typename Format>
class StoreCallPerWidth : public StoreCallTest {};
using Formats = testing::Types<SingleFormat, DoubleFormat, ExtendedFormat>;
TYPED_TEST_SUITE(StoreCallPerWidth, Formats);

// The edge cases and a random sample (and every Extended encoding class) under every precision
// control and rounding control.
TYPED_TEST(StoreCallPerWidth, ModelMatchesTheUnit) {
  std::vector<typename TypeParam::Bits> patterns = EdgePatterns<TypeParam>();
  for (const auto& bits : RandomPatterns<TypeParam>(7, 20000)) patterns.push_back(bits);
  if constexpr (std::is_same_v<TypeParam, ExtendedFormat>)
    for (const ExtendedClassCase& c : ExtendedEncodingClasses()) patterns.push_back(c.bits);
  for (unsigned precision : AllPrecisions)
    for (unsigned rounding : AllRoundings) {
      StoreCallTest::LoadMasked(precision, rounding);
      for (const auto& bits : patterns)
        ASSERT_EQ(Text(ModelStore(bits, rounding)), Text(UnitStore(bits)))
            << Where(OperandText(bits).c_str(), precision, rounding);
    }
}

// What this processor does with each Extended encoding class, as the model states it: refused
// encodings are invalid whatever value their bits would denote; denormals and pseudo-denormals
// are tiny values, 0 or +-1 by direction and always inexact.
TEST_F(StoreCallTest, ExtendedEncodingClassesAsMeasured) {
  for (unsigned rounding : AllRoundings) {
    LoadMasked(pcExtended, rounding);
    for (const ExtendedClassCase& c : ExtendedEncodingClasses()) {
      const std::string name = std::string(c.name) + " rounding " + std::to_string(rounding);
      const bool negative = (c.bits.signExponent & 0x8000) != 0;
      const bool tiny = (c.bits.signExponent & 0x7FFF) == 0;
      const std::int64_t tinyResult = rounding == rmDown && negative ? -1 : rounding == rmUp && !negative ? 1 : 0;
      const TStoreOutcome expected =
          tiny ? TStoreOutcome{tinyResult, false, true} : TStoreOutcome{INT64_MIN, true, false};
      EXPECT_EQ(Text(CallStoreExtended(ReferenceRoundExtended, &c.bits)), Text(expected)) << name;
      EXPECT_EQ(Text(ModelStoreExtended(c.bits, rounding)), Text(expected)) << name;
    }
  }
}

// The candidates reach the same outcomes as the reference through the same primitives.
TEST_F(StoreCallTest, CandidatesGiveTheReferenceOutcomes) {
  const std::vector<TExtendedBits> extendeds = EdgePatterns<ExtendedFormat>();
  const std::vector<std::uint64_t> doubles = EdgePatterns<DoubleFormat>();
  const std::vector<std::uint32_t> singles = EdgePatterns<SingleFormat>();
  for (unsigned rounding : AllRoundings) {
    LoadMasked(pcExtended, rounding);
    for (const auto& candidate : ExtendedCandidates)
      for (const TExtendedBits& bits : extendeds)
        ASSERT_EQ(CallStoreExtended(candidate.routine, &bits), ModelStoreExtended(bits, rounding)) << candidate.label;
    for (const auto& candidate : DoubleCandidates)
      for (std::uint64_t bits : doubles)
        ASSERT_EQ(CallStoreDouble(candidate.routine, bits), ModelStoreDouble(bits, rounding)) << candidate.label;
    for (const auto& candidate : SingleCandidates)
      for (std::uint32_t bits : singles)
        ASSERT_EQ(CallStoreSingle(candidate.routine, bits), ModelStoreSingle(bits, rounding)) << candidate.label;
  }
}

// Flags left by an earlier store do not reach the outcome: they are cleared before the call.
TEST_F(StoreCallTest, FlagsAreClearedBeforeTheCall) {
  LoadMasked(pcExtended, rmNearest);
  const TExtendedBits infinity{0x8000000000000000, 0x7FFF};
  const TExtendedBits one{0x8000000000000000, 0x3FFF};
  const TExtendedBits half{0x8000000000000000, 0x3FFE};
  ASSERT_TRUE(CallStoreExtended(ReferenceRoundExtended, &infinity).invalid);
  ASSERT_TRUE(CallStoreExtended(ReferenceRoundExtended, &half).inexact);
  EXPECT_EQ(CallStoreExtended(ReferenceRoundExtended, &one), (TStoreOutcome{1, false, false}));
  CallStoreDouble(ReferenceRoundDouble, 0x7FF8000000000000);
  EXPECT_EQ(CallStoreDouble(ReferenceRoundDouble, 0x4000000000000000), (TStoreOutcome{2, false, false}));
  CallStoreSingle(ReferenceRoundSingle, 0x3FC00000);
  EXPECT_EQ(CallStoreSingle(ReferenceRoundSingle, 0xC0000000), (TStoreOutcome{-2, false, false}));
}

}  // namespace
