/*
 * Checks the x87 control word and the variable DefaultControlWord that shadows it. The two Apply
 * functions must replace only their own two-bit field, return the code that was there and leave
 * the variable equal to the loaded word. The first test loads nothing itself, so it relies on the
 * fixture having loaded the start-up word. Later tests confirm that the rounding field really
 * governs integer stores and that MaskedControlWord builds the right words.
 */
#include "core/control_word.h"

#include <gtest/gtest.h>

#include "core/round_unit.h"
#include "x87_fixture.h"

namespace {

using ControlWordTest = X87Test;

// Bit 6 is reserved and reads back as 1 on this unit.
constexpr std::uint16_t StartupWordAsRead = 0x1372;

// The variable keeps the word as written, 0x1332, while the register reads back with bit 6 set:
// 0x1332 | 0x0040 = 0x1372.
TEST_F(ControlWordTest, StartupInitialisationLoadsTheStartupWord) {
  EXPECT_EQ(DefaultControlWord, 0x1332);
  EXPECT_EQ(ReadControlWord(), StartupWordAsRead);
  // The mask 0x3FFF covers the exception flags and the stack top in bits 11 to 13, and leaves out
  // condition bit C3 and the busy bit.
  EXPECT_EQ(ReadStatusWord() & 0x3FFF, 0) << "flags cleared and register stack empty";
}

TEST_F(ControlWordTest, WriteStoresTheDefaultAndLoadsTheWord) {
  // Bit 6 is already set in this word, so the written and the read value agree.
  WriteControlWord(0x1F7F);
  EXPECT_EQ(DefaultControlWord, 0x1F7F);
  EXPECT_EQ(ReadControlWord(), 0x1F7F);
}

struct ApplyCase {
  const char* name;
  unsigned (*apply)(unsigned);
  // `mask` and `shift` must describe the same field: 0x0C00 >> 10 and 0x0300 >> 8 both give 3, the
  // largest code.
  std::uint16_t mask;
  unsigned shift;
};

class ApplyTest : public X87Test, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(ApplyTest, ReplacesOnlyItsFieldAndReturnsThePreviousCode) {
  const ApplyCase& c = GetParam();
  // All pairs of the four codes, equal ones included. Code 1 is reserved in the precision field,
  // yet it must be stored and returned like the others.
  for (unsigned from : {0u, 2u, 3u, 1u}) {
    for (unsigned to : {0u, 2u, 3u, 1u}) {
      // Puts a known code in the field, so that the value returned by the second call can be
      // checked.
      c.apply(from);
      const std::uint16_t before = ReadControlWord();
      EXPECT_EQ(c.apply(to), from);
      const std::uint16_t after = ReadControlWord();
      EXPECT_EQ(after & ~c.mask, before & ~c.mask) << "other bits kept";
      EXPECT_EQ((after & c.mask) >> c.shift, to);
      EXPECT_EQ(DefaultControlWord, after) << "default follows the loaded word";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fields, ApplyTest,
                         ::testing::Values(ApplyCase{"rounding", ApplyRoundingControl, 0x0C00, 10},
                                           ApplyCase{"precision", ApplyPrecisionControl, 0x0300, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// The start-up word already rounds to nearest, so the field does not change. The variable still
// moves from 0x1332 to 0x1372, because the new word is built from what the register reads.
TEST_F(ControlWordTest, FirstApplyCarriesTheReservedBitOverAsRead) {
  ApplyRoundingControl(rmNearest);
  EXPECT_EQ(DefaultControlWord, StartupWordAsRead);
}

TEST_F(ControlWordTest, TruncateWhileDownReturnsDown) {
  ApplyRoundingControl(rmDown);
  EXPECT_EQ(ApplyRoundingControl(rmTruncate), rmDown);
}

// pcSingle is code 0 and clears both precision bits; going back to Extended has to set both again
// without touching the rounding bits.
TEST_F(ControlWordTest, ExtendedAfterSingleRestoresFullPrecisionAndKeepsRounding) {
  ApplyRoundingControl(rmUp);
  ApplyPrecisionControl(pcSingle);
  EXPECT_EQ(ReadControlWord() & PrecisionControlMask, 0);
  ApplyPrecisionControl(pcExtended);
  EXPECT_EQ(ReadControlWord() & PrecisionControlMask, 0x0300);
  EXPECT_EQ((ReadControlWord() & RoundingControlMask) >> 10, rmUp);
}

// 2.7 and -2.7 through the reference under each rounding code.
TEST_F(ControlWordTest, RoundingCodeGovernsTheIntegerStore) {
  struct {
    unsigned code;
    std::int64_t positive, negative;
  } const cases[] = {{rmTruncate, 2, -2}, {rmDown, 2, -3}, {rmUp, 3, -2}, {rmNearest, 3, -3}};
  for (const auto& c : cases) {
    ApplyRoundingControl(c.code);
    EXPECT_EQ(ReferenceRoundExtended(2.7L), c.positive) << "code " << c.code;
    EXPECT_EQ(ReferenceRoundExtended(-2.7L), c.negative) << "code " << c.code;
  }
  // 2.7 cannot show how ties are settled; 2.5 can, and goes to the even 2.
  ApplyRoundingControl(rmNearest);
  EXPECT_EQ(ReferenceRoundExtended(2.5L), 2);
}

// For example, pcDouble with rmUp is 0x103F + 0x0200 + 0x0800 = 0x1A3F, where the low 0x3F masks
// the six exceptions.
TEST(MaskedControlWord, MasksEveryExceptionAndSetsTheFields) {
  static_assert(MaskedControlWord(pcExtended, rmNearest) == 0x133F);
  EXPECT_EQ(MaskedControlWord(pcSingle, rmTruncate), 0x1C3F);
  EXPECT_EQ(MaskedControlWord(pcDouble, rmUp), 0x1A3F);
  EXPECT_EQ(MaskedControlWord(pcExtended, rmDown), 0x173F);
}

}  // namespace
