/*
 * Puts candidates with known behaviour in the slots and checks what the sweeps report: the
 * verdict, the number of values tested and the first disagreement. A test installs a set, applies
 * a control word where the outcome depends on it, and then runs a sweep, which compares the slot's
 * function with the reference and ends at the first disagreement. The slots are global state
 * shared by all tests here, and SweepTest puts the first candidates back after each one. A value X
 * is converted first and its negation second, and the pair counts as one value tested.
 */
#include "harness/sweeps/validation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/candidates.h"
#include "core/control_word.h"
#include "core/round_unit.h"
#include "harness/sweep_fixture.h"
#include "harness/test_candidates.h"

namespace {

std::string Context(TSweepWidth width, unsigned precision, unsigned rounding) {
  return WidthTitle(width) + " precision " + std::to_string(precision) + " rounding " + std::to_string(rounding);
}

// Each set gives all three slots the same behaviour, so one Install prepares a sweep of any width.
constexpr TCandidateSet Truncating{TruncatingExtended, TruncatingDouble, TruncatingSingle};
constexpr TCandidateSet Nearest{NearestExtended, NearestDouble, NearestSingle};
constexpr TCandidateSet Checking{CheckingExtended, CheckingDouble, CheckingSingle};

// Right everywhere but at -0, where it answers 1: shows whether the sweep tests -0 (FCHS of +0)
// rather than +0 (0 - X).
constexpr TCandidateSet WrongAtNegativeZero{
    [](long double v) -> std::int64_t { return v == 0 && std::signbit(v) ? 1 : ReferenceRoundExtended(v); },
    [](double v) -> std::int64_t { return v == 0 && std::signbit(v) ? 1 : ReferenceRoundDouble(v); },
    [](float v) -> std::int64_t { return v == 0 && std::signbit(v) ? 1 : ReferenceRoundSingle(v); },
};

// The geometric start values at each width, as bit patterns.
constexpr std::uint16_t ExtendedStartSignExponent = 0x3F2A;
constexpr std::uint64_t ExtendedStartSignificand = 0xA87FEA27A539E9A5;
constexpr std::uint64_t DoubleStartBits = 0x32A50FFD44F4A73D;
constexpr std::uint64_t SingleStartBits = 0x00800000;  // 2^-126

// Checks that a reported argument is the first value of the geometric sweep, or its negation.
// Extended keeps sign and exponent apart from the significand, so a negation shows as 0x8000 in
// signExponent. Double and Single hold the whole pattern in bits with the sign at the top, and
// their signExponent stays 0.
void ExpectArgumentIsStart(TSweepWidth width, const TSweepValue& argument, bool negative) {
  switch (width) {
    case TSweepWidth::Extended:
      EXPECT_EQ(argument.signExponent, ExtendedStartSignExponent | (negative ? 0x8000 : 0));
      EXPECT_EQ(argument.bits, ExtendedStartSignificand);
      // Narrowing to double follows the rounding control in force, so the last bit can differ
      // between rmDown and rmUp. The tolerance of 1e-78 is about 1e-14 of the value and absorbs
      // that; the exact check is the one on the bits above.
      EXPECT_NEAR(static_cast<double>(argument.value), negative ? -1e-64 : 1e-64, 1e-78);
      break;
    case TSweepWidth::Double:
      EXPECT_EQ(argument.signExponent, 0);
      EXPECT_EQ(argument.bits, DoubleStartBits | (negative ? 0x8000000000000000u : 0));
      EXPECT_EQ(static_cast<double>(argument.value), negative ? -1e-64 : 1e-64);
      break;
    case TSweepWidth::Single:
      EXPECT_EQ(argument.signExponent, 0);
      EXPECT_EQ(argument.bits, SingleStartBits | (negative ? 0x80000000u : 0));
      EXPECT_EQ(argument.value, std::ldexp(negative ? -1.0L : 1.0L, -126));
      break;
  }
}

// Values tested, with the first candidates of every list, under every control word.
TEST_F(SweepTest, GeometricSweepsTestTheExpectedNumberOfValues) {
  for (unsigned precision : AllPrecisions) {
    for (unsigned rounding : AllRoundings) {
      Apply(precision, rounding);
      for (TSweepWidth width : AllWidths) {
        const TSweepReport report = Sweep(width, TSweepKind::Geometric);
        EXPECT_TRUE(report.Passed()) << Context(width, precision, rounding);
        EXPECT_EQ(report.valuesTested, GeometricSweepValues(width, precision, rounding))
            << Context(width, precision, rounding);
      }
    }
  }
}

TEST_F(SweepTest, IntegerSweepsTestTenMillionValues) {
  // One setting has the full significand, the other the shortest. Ten million is below 2^24 =
  // 16777216, so whole numbers up to it are exact even at 24 bits.
  for (auto [precision, rounding] : {std::pair{pcExtended, rmNearest}, std::pair{pcSingle, rmDown}}) {
    Apply(precision, rounding);
    for (TSweepWidth width : AllWidths) {
      const TSweepReport report = Sweep(width, TSweepKind::Integers);
      EXPECT_TRUE(report.Passed()) << Context(width, precision, rounding);
      EXPECT_EQ(report.valuesTested, IntegerSweepValues) << Context(width, precision, rounding);
    }
  }
}

// Where a truncating candidate first disagrees in the geometric sweeps: under rmNearest at the
// first value above one half, under rmDown at -10^-64 (reference -1), under rmUp at 10^-64
// itself (reference 1); under rmTruncate it agrees throughout.
TEST_F(SweepTest, TruncatingCandidateFailsTheGeometricSweepsWhereExpected) {
  Install(Truncating);
  for (unsigned precision : AllPrecisions) {
    // Single starts at another value and has other counts, so the figures below hold for Extended
    // and Double only.
    for (TSweepWidth width : {TSweepWidth::Extended, TSweepWidth::Double}) {
      Apply(precision, rmNearest);
      TSweepReport report = Sweep(width, TSweepKind::Geometric);
      // The disagreement is optional and is dereferenced below, so a missing one has to end the
      // test here.
      ASSERT_TRUE(report.disagreement) << Context(width, precision, rmNearest);
      EXPECT_EQ(report.valuesTested, 1466798u) << Context(width, precision, rmNearest);
      EXPECT_FALSE(report.disagreement->negation);
      EXPECT_GT(report.disagreement->argument.value, 0.5L);
      // The step follows from the count: ln(0.5 / 1e-64) is about 146.67, and spread over 1466797
      // steps that is a factor of about 1.0001. The first value above 0.5 is therefore at most
      // about 0.50005.
      EXPECT_LT(report.disagreement->argument.value, 0.50006L);
      EXPECT_EQ(report.disagreement->reference, 1);
      EXPECT_EQ(report.disagreement->candidate, 0);

      for (unsigned rounding : {rmDown, rmUp}) {
        Apply(precision, rounding);
        report = Sweep(width, TSweepKind::Geometric);
        const bool down = rounding == rmDown;
        ASSERT_TRUE(report.disagreement) << Context(width, precision, rounding);
        EXPECT_EQ(report.valuesTested, 1u);
        // Under rmDown the start value itself gives 0 on both sides, and only its negation
        // differs, -1 against 0. Under rmUp the start value already differs, 1 against 0, so the
        // negation is not reached.
        EXPECT_EQ(report.disagreement->negation, down);
        ExpectArgumentIsStart(width, report.disagreement->argument, down);
        EXPECT_EQ(report.disagreement->reference, down ? -1 : 1);
        EXPECT_EQ(report.disagreement->candidate, 0);
      }

      Apply(precision, rmTruncate);
      report = Sweep(width, TSweepKind::Geometric);
      EXPECT_TRUE(report.Passed()) << Context(width, precision, rmTruncate);
      EXPECT_EQ(report.valuesTested, GeometricSweepValues(width, precision, rmTruncate));
    }
  }
}

// The Single geometric sweep starts at 2^-126: it is the first value tested.
TEST_F(SweepTest, SingleGeometricSweepStartsAtTheSmallestNormalSingle) {
  // Truncation turns any value between 0 and 1 into 0, while the reference gives -1 for its
  // negation under rmDown and 1 for it under rmUp. The first value tested therefore ends the sweep
  // and shows up as the reported argument.
  Install(Truncating);
  for (unsigned rounding : {rmDown, rmUp}) {
    Apply(pcExtended, rounding);
    const TSweepReport report = Sweep(TSweepWidth::Single, TSweepKind::Geometric);
    ASSERT_TRUE(report.disagreement);
    EXPECT_EQ(report.valuesTested, 1u);
    EXPECT_EQ(report.disagreement->negation, rounding == rmDown);
    ExpectArgumentIsStart(TSweepWidth::Single, report.disagreement->argument, rounding == rmDown);
  }
}

// Whole numbers convert alike under every rounding control.
TEST_F(SweepTest, TruncatingCandidatePassesTheIntegerSweeps) {
  Install(Truncating);
  for (unsigned rounding : AllRoundings) {
    // The rmUp pass runs at pcSingle and the others at pcExtended, so the loop covers a reduced
    // precision without going through every combination.
    Apply(rounding == rmUp ? pcSingle : pcExtended, rounding);
    for (TSweepWidth width : AllWidths) {
      const TSweepReport report = Sweep(width, TSweepKind::Integers);
      EXPECT_TRUE(report.Passed()) << Context(width, pcExtended, rounding);
      EXPECT_EQ(report.valuesTested, IntegerSweepValues);
    }
  }
}

// The same candidate is right or wrong depending on the control word alone, which shows that the
// reference follows the rounding control. Under rmDown the start value rounds to 0 on both sides,
// but its negation gives -1 in the reference and 0 in the candidate.
TEST_F(SweepTest, NearestOnlyCandidatePassesUnderNearestAndFailsUnderDown) {
  Install(Nearest);
  Apply(pcExtended, rmNearest);
  for (TSweepWidth width : AllWidths) {
    EXPECT_TRUE(ValidateWidth(width).Passed()) << WidthTitle(width);
  }
  for (unsigned precision : AllPrecisions) {
    Apply(precision, rmDown);
    for (TSweepWidth width : {TSweepWidth::Extended, TSweepWidth::Double}) {
      const TSweepReport report = Sweep(width, TSweepKind::Geometric);
      ASSERT_TRUE(report.disagreement) << Context(width, precision, rmDown);
      EXPECT_EQ(report.valuesTested, 1u);
      EXPECT_TRUE(report.disagreement->negation);
      ExpectArgumentIsStart(width, report.disagreement->argument, true);
      EXPECT_EQ(report.disagreement->reference, -1);
      EXPECT_EQ(report.disagreement->candidate, 0);
    }
  }
}

// The first whole number is 0 and its negation must be -0. This candidate answers 1 only there, so
// a failure at value one with negation set proves that the sign bit reached the candidate.
TEST_F(SweepTest, IntegerSweepsTestNegativeZeroFirst) {
  Install(WrongAtNegativeZero);
  for (TSweepWidth width : AllWidths) {
    const TSweepReport report = Sweep(width, TSweepKind::Integers);
    ASSERT_TRUE(report.disagreement) << WidthTitle(width);
    EXPECT_EQ(report.valuesTested, 1u);
    EXPECT_TRUE(report.disagreement->negation);
    const TSweepValue& zero = report.disagreement->argument;
    EXPECT_EQ(zero.value, 0.0L);
    // -0 compares equal to 0, so the check on the value passes for either zero and only the sign
    // bit tells them apart.
    EXPECT_TRUE(std::signbit(zero.value));
    EXPECT_EQ(zero.signExponent, width == TSweepWidth::Extended ? 0x8000 : 0);
    EXPECT_EQ(zero.bits, width == TSweepWidth::Double   ? 0x8000000000000000u
                         : width == TSweepWidth::Single ? 0x80000000u
                                                        : 0u);
    EXPECT_EQ(report.disagreement->reference, 0);
    EXPECT_EQ(report.disagreement->candidate, 1);
  }
}

// A candidate that replaces itself after its first call: the sweep must call the replacement.
std::int64_t AlwaysWrongExtended(long double) { return 12345; }
std::int64_t AlwaysWrongDouble(double) { return 12345; }
std::int64_t AlwaysWrongSingle(float) { return 12345; }
// Each function overwrites its own slot and still answers correctly for the current call. The next
// call, for the negation of the first value, goes wrong only if the sweep reads the slot again; a
// pointer kept from the start would go on giving right answers.
constexpr TCandidateSet ReplacedAfterFirstCall{
    [](long double v) {
      RoundExtendedFunction = AlwaysWrongExtended;
      return ReferenceRoundExtended(v);
    },
    [](double v) {
      RoundDoubleFunction = AlwaysWrongDouble;
      return ReferenceRoundDouble(v);
    },
    [](float v) {
      RoundSingleFunction = AlwaysWrongSingle;
      return ReferenceRoundSingle(v);
    },
};

TEST_F(SweepTest, SweepsReadTheSlotAtEveryCall) {
  for (TSweepWidth width : AllWidths) {
    for (TSweepKind kind : {TSweepKind::Geometric, TSweepKind::Integers}) {
      // Installed anew for every sweep, because the one before leaves the always wrong function in
      // the slot. Without this the first call would already fail, with negation false.
      Install(ReplacedAfterFirstCall);
      const TSweepReport report = Sweep(width, kind);
      ASSERT_TRUE(report.disagreement) << WidthTitle(width);
      EXPECT_EQ(report.valuesTested, 1u);
      EXPECT_TRUE(report.disagreement->negation);
      EXPECT_EQ(report.disagreement->candidate, 12345);
    }
  }
}

// The candidates are C functions: empty x87 stack and aligned rsp at every call.
TEST_F(SweepTest, CandidatesAreCalledWithAnEmptyX87StackAndAlignedStack) {
  // On a bad stack these candidates return INT64_MAX, which disagrees with the reference, so a
  // passed sweep means that every call met the conditions.
  Install(Checking);
  for (TSweepWidth width : AllWidths) {
    for (TSweepKind kind : {TSweepKind::Geometric, TSweepKind::Integers}) {
      const TSweepReport report = Sweep(width, kind);
      EXPECT_TRUE(report.Passed()) << WidthTitle(width);
    }
  }
  // Every load was matched by a pop: the x87 stack top is back where the fixture left it.
  EXPECT_EQ(ReadStatusWord() & 0x3800, 0);
}

// Each of the six routines runs its own width and kind: width W gets a candidate that fails only
// its geometric sweep (truncating under rmUp), the other widths one that fails only the integer
// sweep.
TEST_F(SweepTest, EachRoutineSweepsItsOwnWidthAndKind) {
  // rmUp is needed for the truncating candidate to fail at the first geometric value. The other
  // candidate passes the geometric sweeps because their values start above zero and grow, so -0
  // never occurs.
  Apply(pcExtended, rmUp);
  for (TSweepWidth failing : AllWidths) {
    Install(WrongAtNegativeZero);
    if (failing == TSweepWidth::Extended) RoundExtendedFunction = TruncatingExtended;
    if (failing == TSweepWidth::Double) RoundDoubleFunction = TruncatingDouble;
    if (failing == TSweepWidth::Single) RoundSingleFunction = TruncatingSingle;
    const std::string context = WidthTitle(failing);
    // With Extended failing, for example, its geometric routine returns false and its integer
    // routine true, while Double and Single return the opposite. A routine that swept another
    // width or the other kind would break this pattern.
    EXPECT_EQ(ValidateExtendedGeometric(), failing != TSweepWidth::Extended) << context;
    EXPECT_EQ(ValidateDoubleGeometric(), failing != TSweepWidth::Double) << context;
    EXPECT_EQ(ValidateSingleGeometric(), failing != TSweepWidth::Single) << context;
    EXPECT_EQ(ValidateExtendedIntegers(), failing == TSweepWidth::Extended) << context;
    EXPECT_EQ(ValidateDoubleIntegers(), failing == TSweepWidth::Double) << context;
    EXPECT_EQ(ValidateSingleIntegers(), failing == TSweepWidth::Single) << context;
  }
}

// Covers the three outcomes of a width in turn: both sweeps pass, only the integer sweep fails,
// and the geometric sweep fails. The whole passes only in the first case.
TEST_F(SweepTest, WidthVerdictRunsTheIntegerSweepOnlyAfterAPassedGeometricSweep) {
  Install(FirstCandidates);
  TWidthReport report = ValidateWidth(TSweepWidth::Double);
  EXPECT_TRUE(report.Passed());
  ASSERT_TRUE(report.integers);
  EXPECT_EQ(report.integers->valuesTested, IntegerSweepValues);

  Install(WrongAtNegativeZero);
  report = ValidateWidth(TSweepWidth::Double);
  EXPECT_TRUE(report.geometric.Passed());
  ASSERT_TRUE(report.integers);
  EXPECT_FALSE(report.integers->Passed());
  EXPECT_FALSE(report.Passed());

  Install(Truncating);
  report = ValidateWidth(TSweepWidth::Double);
  EXPECT_FALSE(report.geometric.Passed());
  // After a failed geometric sweep the integer report is empty rather than a failed one, so
  // callers must test for it before reading it.
  EXPECT_FALSE(report.integers);
  EXPECT_FALSE(report.Passed());
}

TEST(VerdictText, PassedAndFailed) {
  EXPECT_EQ(VerdictText(true), "Passed");
  EXPECT_EQ(VerdictText(false), "Failed");
}

}  // namespace
