// The batch forms of the store calls give, operand by operand, what the single calls give: the
// same results and, for the watched flags, the same flags, whatever the earlier operands raised.
#include <gtest/gtest.h>

#include <vector>

#include "core/candidates.h"
#include "core/control_word.h"
#include "core/x87_store_call.h"
#include "x87_fixture.h"

namespace {

// Operands 16 bytes apart, as the case runs lay them: bits first.
struct TRecord {
  std::uint64_t bits;
  std::uint16_t signExponent;
};

// In range and exact, inexact, out of range, NaN, in an order where each flag is set just before
// an operand that raises nothing.
const std::vector<TRecord> DoubleRecords{
    {0x4000000000000000, 0}, {0x3FF8000000000000, 0}, {0x4000000000000000, 0}, {0x43E0000000000000, 0},
    {0x0000000000000000, 0}, {0x7FF8000000000001, 0}, {0x3FF0000000000000, 0}, {0xC3E0000000000000, 0},
    {0x3FE0000000000001, 0}, {0x7FF0000000000000, 0}, {0x0000000000000001, 0}, {0x4000000000000000, 0},
};
const std::vector<TRecord> SingleRecords{
    {0x40000000, 0}, {0x3FC00000, 0}, {0x40000000, 0}, {0x5F000000, 0}, {0x00000000, 0},
    {0x7F800001, 0}, {0x3F800000, 0}, {0xDF000000, 0}, {0x00000001, 0}, {0x3F800000, 0},
};
const std::vector<TRecord> ExtendedRecords{
    {0x8000000000000000, 0x4000}, {0xC000000000000000, 0x3FFF}, {0x8000000000000000, 0x4000},
    {0x8000000000000000, 0x403E}, {0x0000000000000000, 0x0000}, {0x4000000000000000, 0x7FFF},
    {0x8000000000000000, 0x3FFF}, {0x4000000000000000, 0x3FFF}, {0x8000000000000000, 0x0000},
    {0x8000000000000000, 0xC03E}, {0xC000000000000001, 0x7FFF}, {0x8000000000000000, 0x4000},
};

class StoreBatchTest : public X87Test {};

void Compare(const std::vector<TStoreOutcome>& batch, const std::vector<TStoreOutcome>& single, bool inexactWatched) {
  ASSERT_EQ(batch.size(), single.size());
  for (std::size_t i = 0; i < batch.size(); ++i) {
    EXPECT_EQ(batch[i].result, single[i].result) << i;
    EXPECT_EQ(batch[i].invalid, single[i].invalid) << i;
    if (inexactWatched) {
      EXPECT_EQ(batch[i].inexact, single[i].inexact) << i;
    }
  }
}

TEST_F(StoreBatchTest, SameOutcomesAsTheSingleCalls) {
  for (unsigned rounding : {rmNearest, rmDown, rmUp, rmTruncate}) {
    LoadControlWord(
        static_cast<std::uint16_t>((StartupControlWord & ~RoundingControlMask) | (rounding << 10) | ExceptionMaskBits));
    for (const std::uint16_t watched :
         {StoreInvalidFlag, static_cast<std::uint16_t>(StoreInvalidFlag | StoreInexactFlag)}) {
      SCOPED_TRACE("rounding " + std::to_string(rounding) + " watched " + std::to_string(watched));
      const bool inexact = (watched & StoreInexactFlag) != 0;
      std::vector<TStoreOutcome> batch(DoubleRecords.size()), single;
      CallStoreDoubleBatch(ReferenceRoundDouble, DoubleRecords.data(), sizeof(TRecord), DoubleRecords.size(),
                           batch.data(), watched);
      for (const auto& r : DoubleRecords) single.push_back(CallStoreDouble(ReferenceRoundDouble, r.bits));
      Compare(batch, single, inexact);

      batch.assign(SingleRecords.size(), {});
      single.clear();
      CallStoreSingleBatch(RoundSingleTern2, SingleRecords.data(), sizeof(TRecord), SingleRecords.size(), batch.data(),
                           watched);
      for (const auto& r : SingleRecords)
        single.push_back(CallStoreSingle(RoundSingleTern2, static_cast<std::uint32_t>(r.bits)));
      Compare(batch, single, inexact);

      batch.assign(ExtendedRecords.size(), {});
      single.clear();
      CallStoreExtendedBatch(ReferenceRoundExtended, ExtendedRecords.data(), sizeof(TRecord), ExtendedRecords.size(),
                             batch.data(), watched);
      for (const auto& r : ExtendedRecords) {
        const TExtendedBits bits{r.bits, r.signExponent};
        single.push_back(CallStoreExtended(ReferenceRoundExtended, &bits));
      }
      Compare(batch, single, inexact);
    }
  }
  // The flags of an invalid store are not left for the caller to trip over.
  EXPECT_FALSE(UnmaskedExceptionPending());
}

// 2^63 then 2.0: the invalid flag of the first store must not show on the second.
TEST_F(StoreBatchTest, AWatchedFlagIsClearedBeforeTheNextCall) {
  LoadControlWord(StartupControlWord | ExceptionMaskBits);
  const TRecord records[] = {
      {0x43E0000000000000, 0}, {0x4000000000000000, 0}, {0x3FF8000000000000, 0}, {0x4000000000000000, 0}};
  TStoreOutcome outcomes[4];
  CallStoreDoubleBatch(ReferenceRoundDouble, records, sizeof(TRecord), 4, outcomes,
                       StoreInvalidFlag | StoreInexactFlag);
  EXPECT_TRUE(outcomes[0].invalid);
  EXPECT_FALSE(outcomes[1].invalid);
  EXPECT_EQ(outcomes[1].result, 2);
  EXPECT_TRUE(outcomes[2].inexact);
  EXPECT_FALSE(outcomes[3].inexact);
}

// Routines that change the unit, for the checked batch: one leaves a value on the register
// stack, one sets the rounding control to truncate; both return 7.
std::int64_t LeavesZero(double) {
  asm volatile("fldz");
  return 7;
}
std::int64_t Truncates(double) {
  std::uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word));
  word |= 0x0C00;
  asm volatile("fldcw %0" : : "m"(word));
  return 7;
}

// Without a change the checked batch gives the outcomes of the unchecked one and makes every call.
TEST_F(StoreBatchTest, TheCheckedBatchGoesThroughAWellBehavedRoutine) {
  LoadControlWord(StartupControlWord | ExceptionMaskBits);
  std::vector<TStoreOutcome> checked(DoubleRecords.size()), unchecked(DoubleRecords.size());
  TUnitWatch watch{};
  EXPECT_EQ(CallStoreDoubleBatchChecked(ReferenceRoundDouble, DoubleRecords.data(), sizeof(TRecord),
                                        DoubleRecords.size(), checked.data(), StoreInvalidFlag, &watch),
            DoubleRecords.size());
  CallStoreDoubleBatch(ReferenceRoundDouble, DoubleRecords.data(), sizeof(TRecord), DoubleRecords.size(),
                       unchecked.data(), StoreInvalidFlag);
  Compare(checked, unchecked, false);
}

// A change stops the batch after the call that made it, with the words that name it.
TEST_F(StoreBatchTest, TheCheckedBatchStopsAtTheFirstChangeOfTheUnit) {
  const struct {
    TRoundDoubleFunction routine;
    const char* text;
  } cases[] = {{LeavesZero, "the routine left 1 value on the x87 register stack"},
               {Truncates, "the routine changed the x87 control word from 0x137F to 0x1F7F"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    LoadControlWord(StartupControlWord | ExceptionMaskBits);
    TStoreOutcome outcomes[4] = {};
    TUnitWatch watch{};
    EXPECT_EQ(CallStoreDoubleBatchChecked(c.routine, DoubleRecords.data(), sizeof(TRecord), 4, outcomes,
                                          StoreInvalidFlag, &watch),
              0u);
    EXPECT_EQ(outcomes[0].result, 7);
    EXPECT_EQ(outcomes[1].result, 0);  // not called
    EXPECT_EQ(UnitChangeText(watch), c.text);
    StartupInitialise();
  }
}

}  // namespace
