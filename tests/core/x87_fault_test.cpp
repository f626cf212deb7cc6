#include "core/x87_fault.h"

#include <gtest/gtest.h>

#include "core/candidates.h"
#include "core/control_word.h"
#include "core/errors.h"
#include "core/round_unit.h"
#include "x87_fixture.h"

namespace {

using X87FaultTest = X87Test;

// Tag word of the x87 environment: 0xFFFF when every register is empty.
std::uint16_t TagWord() {
  struct {
    std::uint32_t cw, sw, tw, ip, cs, dp, ds;
  } env;
  asm volatile("fnstenv %0" : "=m"(env));
  // FNSTENV masks every exception as a side effect: load the word again.
  asm volatile("fldcw %0" : : "m"(env.cw));
  return static_cast<std::uint16_t>(env.tw);
}

void ExpectRecoveredState(std::uint16_t applied) {
  EXPECT_EQ(ReadControlWord(), applied);
  EXPECT_EQ(DefaultControlWord, applied);
  EXPECT_FALSE(UnmaskedExceptionPending());
  EXPECT_EQ(ReadStatusWord() & 0x00FF, 0) << "no flag left";
  EXPECT_EQ(TagWord(), 0xFFFF) << "register stack empty";
}

struct OutOfRange {
  const char* name;
  unsigned rounding;
  long double value;
};
const OutOfRange OutOfRangeCases[] = {
    {"tie to 2^63 under rmNearest", rmNearest, 9223372036854775807.5L},
    {"above 2^63 - 1 under rmUp", rmUp, 9223372036854775807.5L},
    {"1e19", rmTruncate, 1e19L},
    {"-1e19", rmDown, -1e19L},
    {"infinity", rmNearest, __builtin_infl()},
    {"nan", rmNearest, __builtin_nanl("")},
};

TEST_F(X87FaultTest, CandidateFaultIsReportedAndTheAppliedSettingsSurvive) {
  for (const auto& c : OutOfRangeCases) {
    for (const auto& candidate : ExtendedCandidates) {
      Apply(pcDouble, c.rounding);
      const std::uint16_t applied = ReadControlWord();
      try {
        RoundChecked(candidate.routine, c.value);
        ADD_FAILURE() << candidate.label << " " << c.name << ": no fault reported";
      } catch (const TX87FaultError& e) {
        EXPECT_STREQ(e.what(), "Invalid floating point operation");
      }
      ExpectRecoveredState(applied);
      EXPECT_FALSE(TakeRecordedX87Fault()) << "detected before any waiting instruction";
    }
  }
}

TEST_F(X87FaultTest, InRangeValueIsNotAFault) {
  EXPECT_EQ(RoundChecked(RoundExtendedTern2, 9223372036854775807.0L), INT64_MAX);
  EXPECT_EQ(RoundChecked(RoundExtendedIbis, -9223372036854775808.0L), INT64_MIN);
}

// The reference waits after its store, so the fault surfaces inside it as SIGFPE. The handler
// lets it return, and the recorded fault is then raised with the unit reinitialised.
TEST_F(X87FaultTest, ReferenceFaultIsCaughtBySignalHandler) {
  for (const auto& c : OutOfRangeCases) {
    Apply(pcExtended, c.rounding);
    const std::uint16_t applied = ReadControlWord();
    ReferenceRoundExtended(c.value);
    EXPECT_THROW(RaiseRecordedX87Fault(), TX87FaultError) << c.name;
    ExpectRecoveredState(applied);
  }
}

// A pending fault left by a candidate that nobody checks surfaces at the next waiting
// instruction, here an FWAIT in the middle of ordinary code.
TEST_F(X87FaultTest, FaultSurfacingElsewhereIsRecorded) {
  ApplyRoundingControl(rmUp);
  const std::uint16_t applied = ReadControlWord();
  RoundExtendedTern4(1e30L);
  asm volatile("fwait" ::: "memory");
  volatile double keepsWorking = 1.5;
  EXPECT_EQ(keepsWorking * 2, 3.0);
  EXPECT_THROW(RaiseRecordedX87Fault(), TX87FaultError);
  ExpectRecoveredState(applied);
}

TEST_F(X87FaultTest, ApplyDiscardsAPendingFault) {
  RoundExtendedIbis(-1e25L);
  EXPECT_TRUE(UnmaskedExceptionPending());
  ApplyRoundingControl(rmDown);
  EXPECT_FALSE(UnmaskedExceptionPending());
  asm volatile("fwait" ::: "memory");
  EXPECT_FALSE(TakeRecordedX87Fault()) << "no fault raised";
  RoundDoubleTern2(1e300);
  ApplyPrecisionControl(pcSingle);
  EXPECT_FALSE(UnmaskedExceptionPending());
}

TEST_F(X87FaultTest, MaskedOutOfRangeGivesTheIntegerIndefinite) {
  WriteControlWord(ReadControlWord() | 0x0001);
  for (const auto& c : OutOfRangeCases) {
    EXPECT_EQ(RoundExtendedTern2(c.value), INT64_MIN) << c.name;
    EXPECT_EQ(ReferenceRoundExtended(c.value), INT64_MIN) << c.name;
  }
  EXPECT_FALSE(TakeRecordedX87Fault());
}

void DivideByZero() {
  int dividend = 7, divisor = 0;
  asm volatile("cltd\n\tidivl %1" : "+a"(dividend) : "r"(divisor) : "rdx");
}

TEST(X87FaultDeathTest, IntegerDivisionByZeroStillEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(DivideByZero(), ::testing::KilledBySignal(SIGFPE), "");
}

}  // namespace
