#include "harness/exhaustive/exhaustive_single.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/candidates.h"
#include "core/control_word.h"
#include "core/errors.h"
#include "core/unit_watch.h"
#include "harness/isolation/loaded_candidate.h"
#include "harness/test_candidates.h"
#include "x87_fixture.h"

namespace {

constexpr std::uint64_t Stride = 4099;
constexpr std::int64_t Indefinite = INT64_MIN;

// The first pattern of the strided sequence from 0 that is at least `pattern`.
constexpr std::uint32_t FirstStridedAtLeast(std::uint64_t pattern) {
  return static_cast<std::uint32_t>((pattern + Stride - 1) / Stride * Stride);
}
// Patterns of the strided sequence from 0 in [low, high].
constexpr std::uint64_t StridedIn(std::uint64_t low, std::uint64_t high) {
  return high / Stride - (low + Stride - 1) / Stride + 1;
}

constexpr std::uint64_t StridedCount = (SinglePatternCount + Stride - 1) / Stride;
// The NaN patterns: exponent all ones and a non-zero fraction, either sign.
constexpr std::uint32_t FirstNan = 0x7F800001;
constexpr std::uint64_t StridedNans = StridedIn(0x7F800001, 0x7FFFFFFF) + StridedIn(0xFF800001, 0xFFFFFFFF);

TSingleDisagreement Expected(std::uint32_t pattern, std::int64_t reference, std::int64_t candidate,
                             bool referenceInvalid, bool candidateInvalid) {
  return {pattern, reference, candidate, referenceInvalid, candidateInvalid};
}

void ExpectDisagreement(const TExhaustiveModeResult& mode, const TSingleDisagreement& expected) {
  ASSERT_TRUE(mode.first.has_value()) << "mode " << mode.rounding << ": no disagreement";
  EXPECT_EQ(mode.first->pattern, expected.pattern) << "mode " << mode.rounding;
  EXPECT_EQ(mode.first->reference, expected.reference) << "mode " << mode.rounding;
  EXPECT_EQ(mode.first->candidate, expected.candidate) << "mode " << mode.rounding;
  EXPECT_EQ(mode.first->referenceInvalid, expected.referenceInvalid) << "mode " << mode.rounding;
  EXPECT_EQ(mode.first->candidateInvalid, expected.candidateInvalid) << "mode " << mode.rounding;
}

TSingleDisagreement Unexpected(const TExhaustiveModeResult& mode) { return mode.first.value_or(TSingleDisagreement{}); }

class ExhaustiveSingleTest : public X87Test {
 protected:
  static TRoundSingleFunction Wrong(const char* symbol) {
    return LoadCandidate(std::string(WRONG_ROUNDING_PATH) + ":" + symbol + ":single").Single();
  }
  static TExhaustiveSingleOptions Strided() {
    TExhaustiveSingleOptions options;
    options.stride = Stride;
    return options;
  }
  static TExhaustiveSingleResult Strided(TRoundSingleFunction candidate) {
    return ValidateSingleExhaustive(candidate, Strided());
  }
};

TEST_F(ExhaustiveSingleTest, CorrectRoutinesAgreeOnEveryStridedPatternInEveryMode) {
  std::vector<TCandidate<TRoundSingleFunction>> routines(SingleCandidates.begin(), SingleCandidates.end());
  routines.push_back({"the reference", ReferenceRoundSingle});
  routines.push_back(
      {"the loaded example", LoadCandidate(std::string(ROUND_EXAMPLE_PATH) + ":RoundSingleExample:single").Single()});
  for (const auto& r : routines) {
    const TExhaustiveSingleResult result = Strided(r.routine);
    EXPECT_TRUE(result.Passed()) << r.label;
    EXPECT_FALSE(result.UnitFaulty()) << r.label << ": this unit disagrees with the store model";
    EXPECT_EQ(result.Checked(), 4 * StridedCount) << r.label;
    for (unsigned rounding : AllRoundings) {
      const auto& mode = result.modes[rounding];
      EXPECT_EQ(mode.rounding, rounding);
      EXPECT_EQ(mode.checked, StridedCount) << r.label << " mode " << rounding;
      EXPECT_EQ(mode.disagreements, 0u) << r.label << " mode " << rounding;
      EXPECT_FALSE(mode.first.has_value())
          << r.label << " mode " << rounding << " at 0x" << std::hex << Unexpected(mode).pattern;
    }
  }
}

// Truncation agrees under rmTruncate only. Under rmNearest the first value it gets wrong is the
// first above one half, under rmUp the first positive one, under rmDown the first negative one.
TEST_F(ExhaustiveSingleTest, ATruncatingRoutineFailsAtTheFirstValueItRoundsWrongly) {
  const TExhaustiveSingleResult result = Strided(Wrong("RoundSingleTruncating"));
  EXPECT_FALSE(result.Passed());
  ExpectDisagreement(result.modes[rmNearest], Expected(FirstStridedAtLeast(0x3F000001), 1, 0, false, false));
  ExpectDisagreement(result.modes[rmDown], Expected(FirstStridedAtLeast(0x80000001), -1, 0, false, false));
  ExpectDisagreement(result.modes[rmUp], Expected(FirstStridedAtLeast(1), 1, 0, false, false));
  EXPECT_FALSE(result.modes[rmTruncate].first.has_value()) << std::hex << Unexpected(result.modes[rmTruncate]).pattern;
  for (unsigned rounding : AllRoundings) EXPECT_EQ(result.modes[rounding].checked, StridedCount);
}

// Both NaN routines disagree on every NaN and nowhere else; the second one only on the flag.
TEST_F(ExhaustiveSingleTest, NanResultsAndTheInvalidFlagAreBothCompared) {
  const struct {
    const char* symbol;
    std::int64_t candidate;
  } cases[] = {{"RoundSingleZeroForNan", 0}, {"RoundSingleQuietIndefinite", Indefinite}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    const TExhaustiveSingleResult result = Strided(Wrong(c.symbol));
    for (unsigned rounding : AllRoundings) {
      ExpectDisagreement(result.modes[rounding],
                         Expected(FirstStridedAtLeast(FirstNan), Indefinite, c.candidate, true, false));
      EXPECT_EQ(result.modes[rounding].disagreements, StridedNans);
    }
  }
}

TEST_F(ExhaustiveSingleTest, ARangeWithoutStrideChecksEachPatternOfIt) {
  // 0.5 and the fifteen Single values just above it.
  TExhaustiveSingleOptions options;
  options.begin = 0x3F000000;
  options.end = 0x3F000010;
  const TExhaustiveSingleResult result = ValidateSingleExhaustive(Wrong("RoundSingleTruncating"), options);
  const struct {
    unsigned rounding;
    std::uint64_t disagreements;
    std::uint32_t first;
  } expected[] = {{rmNearest, 15, 0x3F000001}, {rmUp, 16, 0x3F000000}};
  for (const auto& e : expected) {
    EXPECT_EQ(result.modes[e.rounding].checked, 16u);
    EXPECT_EQ(result.modes[e.rounding].disagreements, e.disagreements);
    ExpectDisagreement(result.modes[e.rounding], Expected(e.first, 1, 0, false, false));
  }
  EXPECT_EQ(result.modes[rmDown].disagreements, 0u);
  EXPECT_EQ(result.modes[rmTruncate].disagreements, 0u);
}

// Only the invalid flag is wrong, on a value that converts without one: the stretch it lies in
// must be rescanned with the flag read at every pattern.
TEST_F(ExhaustiveSingleTest, AnInvalidFlagWhereTheReferenceRaisesNoneIsADisagreement) {
  TExhaustiveSingleOptions options;
  options.begin = 0x3F7FF000;
  options.end = 0x3F801000;
  const TExhaustiveSingleResult result = ValidateSingleExhaustive(Wrong("RoundSingleInvalidAtOne"), options);
  for (unsigned rounding : AllRoundings) {
    EXPECT_EQ(result.modes[rounding].checked, 0x2000u);
    EXPECT_EQ(result.modes[rounding].disagreements, 1u);
    ExpectDisagreement(result.modes[rounding], Expected(0x3F800000, 1, 1, false, true));
  }
}

// Out-of-range values: from 2^63 (0x5F000000) up every positive finite Single gives the indefinite
// with the invalid flag, on both sides, so a correct routine agrees there too.
TEST_F(ExhaustiveSingleTest, OutOfRangeValuesAndInfinitiesAgreeWithTheInvalidFlag) {
  TExhaustiveSingleOptions options;
  options.begin = 0x5EFFFFF0;
  options.end = 0x7F800001;  // up to +infinity
  options.stride = 7;
  const TExhaustiveSingleResult zeroForNan = ValidateSingleExhaustive(Wrong("RoundSingleZeroForNan"), options);
  EXPECT_TRUE(zeroForNan.Passed());
  // A routine that returns 0 for NaN and nothing else differs in none of them.
  options.begin = 0x5F000000;
  options.end = 0x5F000001;
  const TExhaustiveSingleResult truncating = ValidateSingleExhaustive(Wrong("RoundSingleTruncating"), options);
  EXPECT_TRUE(truncating.Passed());
}

// However the work is split, the figures are the same.
TEST_F(ExhaustiveSingleTest, TheThreadCountDoesNotChangeTheResult) {
  TExhaustiveSingleOptions options;
  options.stride = 65537;
  options.threads = 1;
  const TExhaustiveSingleResult one = ValidateSingleExhaustive(Wrong("RoundSingleTruncating"), options);
  options.threads = 7;
  const TExhaustiveSingleResult seven = ValidateSingleExhaustive(Wrong("RoundSingleTruncating"), options);
  EXPECT_EQ(one.threads, 1u);
  EXPECT_EQ(seven.threads, 7u);
  for (unsigned rounding : AllRoundings) {
    EXPECT_EQ(one.modes[rounding].checked, seven.modes[rounding].checked);
    EXPECT_EQ(one.modes[rounding].disagreements, seven.modes[rounding].disagreements);
    EXPECT_EQ(Unexpected(one.modes[rounding]).pattern, Unexpected(seven.modes[rounding]).pattern);
  }
  EXPECT_GT(one.modes[rmNearest].disagreements, 0u);
}

TEST_F(ExhaustiveSingleTest, TheCallersX87StateIsLeftAlone) {
  ApplyRoundingControl(rmDown);
  const std::uint16_t applied = ReadControlWord();
  TExhaustiveSingleOptions options;
  options.stride = 1 << 20;
  options.threads = 2;
  ValidateSingleExhaustive(RoundSingleTern2, options);
  EXPECT_EQ(ReadControlWord(), applied);
  EXPECT_EQ(DefaultControlWord, applied);
  EXPECT_EQ(RoundSingleFunction, RoundSingleTern2);
}

// Each mode is announced before it runs, in rounding-code order, and the count of a range with a
// stride is rounded up.
TEST_F(ExhaustiveSingleTest, AnnouncesEachModeBeforeItRuns) {
  TExhaustiveSingleOptions options;
  options.begin = 10;
  options.end = 31;
  options.stride = 5;  // 10, 15, 20, 25, 30
  std::vector<unsigned> announced;
  const TExhaustiveSingleResult result =
      ValidateSingleExhaustive(RoundSingleIbis, options, [&](unsigned rounding) { announced.push_back(rounding); });
  EXPECT_EQ(announced, (std::vector<unsigned>{rmNearest, rmDown, rmUp, rmTruncate}));
  EXPECT_EQ(ExhaustivePatternsPerMode(options), 5u);
  EXPECT_EQ(result.Checked(), 20u);
}

TEST_F(ExhaustiveSingleTest, RefusesAZeroStrideAndEmptyOrOversizedRanges) {
  const struct {
    std::uint64_t begin, end, stride;
    const char* message;
  } cases[] = {
      {0, SinglePatternCount, 0, "The stride must be at least 1"},
      {5, 5, 1, "The pattern range must be a non-empty part of 0 to 2^32"},
      {6, 5, 1, "The pattern range must be a non-empty part of 0 to 2^32"},
      {0, SinglePatternCount + 1, 1, "The pattern range must be a non-empty part of 0 to 2^32"},
  };
  for (const auto& c : cases) {
    TExhaustiveSingleOptions options{c.begin, c.end, c.stride, 1};
    try {
      ValidateSingleExhaustive(RoundSingleTern2, options);
      ADD_FAILURE() << c.message << ": accepted";
    } catch (const TWorkbenchError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

extern "C" void ReferenceOffByOneAtTwoAndAHalf();
extern "C" void ReferenceWithoutInvalidFlag();

void ExpectUnitFault(const TExhaustiveModeResult& mode, std::uint32_t pattern, std::int64_t reference,
                     bool referenceInvalid, const TStoreOutcome& model) {
  ASSERT_TRUE(mode.firstUnitFault.has_value()) << "mode " << mode.rounding << ": no unit fault";
  EXPECT_EQ(mode.firstUnitFault->pattern, pattern) << "mode " << mode.rounding;
  EXPECT_EQ(mode.firstUnitFault->reference, reference) << "mode " << mode.rounding;
  EXPECT_EQ(mode.firstUnitFault->referenceInvalid, referenceInvalid) << "mode " << mode.rounding;
  EXPECT_EQ(mode.firstUnitFault->model, model) << "mode " << mode.rounding;
}

// Patterns [begin, end) checked with `reference` as the unit.
TExhaustiveSingleOptions RangeWithReference(std::uint64_t begin, std::uint64_t end, void (*reference)()) {
  TExhaustiveSingleOptions options;
  options.begin = begin;
  options.end = end;
  options.reference = reference;
  return options;
}

// A reference that rounds one value wrongly, in a stretch the quick scan takes: the unit's fault
// is found there, and the correct candidate disagrees with that reference at the same value.
TEST_F(ExhaustiveSingleTest, AReferenceThatRoundsWronglyIsTheUnitsFault) {
  TExhaustiveSingleOptions options = RangeWithReference(0x401FFF00, 0x40200100, ReferenceOffByOneAtTwoAndAHalf);
  const TExhaustiveSingleResult result = ValidateSingleExhaustive(RoundSingleTern2, options);
  EXPECT_TRUE(result.UnitFaulty());
  const std::int64_t right[] = {2, 2, 3, 2};  // 2.5 under nearest, down, up, truncate
  for (unsigned rounding : AllRoundings) {
    const auto& mode = result.modes[rounding];
    EXPECT_EQ(mode.unitFaults, 1u) << "mode " << rounding;
    ExpectUnitFault(mode, 0x40200000, right[rounding] + 1, false, {right[rounding], false, true});
    ExpectDisagreement(mode, Expected(0x40200000, right[rounding] + 1, right[rounding], false, false));
  }
  options.checkModel = false;
  const TExhaustiveSingleResult unchecked = ValidateSingleExhaustive(RoundSingleTern2, options);
  EXPECT_FALSE(unchecked.UnitFaulty());
  EXPECT_EQ(unchecked.modes[rmNearest].disagreements, 1u);
}

// A reference that loses the invalid flag of its out-of-range stores, in the stretches the
// careful scan takes: every one from 2^63 up is the unit's fault.
TEST_F(ExhaustiveSingleTest, AReferenceThatLosesTheInvalidFlagIsTheUnitsFault) {
  const TExhaustiveSingleResult result = ValidateSingleExhaustive(
      RoundSingleIbis, RangeWithReference(0x5EFFFF00, 0x5F000100, ReferenceWithoutInvalidFlag));
  for (unsigned rounding : AllRoundings) {
    const auto& mode = result.modes[rounding];
    EXPECT_EQ(mode.unitFaults, 0x100u) << "mode " << rounding;
    ExpectUnitFault(mode, 0x5F000000, Indefinite, false, {Indefinite, true, false});
  }
}

extern "C" std::int64_t SingleReferenceOffByOneAtTwoAndAHalf(float);
extern "C" std::int64_t SingleReferenceWithoutInvalidFlag(float);

TExhaustiveSingleOptions Watched(TExhaustiveSingleOptions options) {
  options.watchUnit = true;
  return options;
}

// A stop near the end of each of the 64 chunks the threads take, so that they all run when the
// first is found: every run stops at the lowest with the patterns before it counted, none after
// it, as a check in pattern order would.
TEST_F(ExhaustiveSingleTest, AStoppedRunCountsThePatternsBeforeItsFirstStop) {
  TExhaustiveSingleOptions options;
  options.begin = 0x40000000;
  options.end = 0x40400000;
  options.threads = 15;
  for (int run = 0; run < 3; ++run) {
    const TExhaustiveSingleResult result = ValidateSingleExhaustive(LeavesValueAtMarkSingle, Watched(options));
    ASSERT_TRUE(result.UnitChange().has_value());
    EXPECT_EQ(result.UnitChange()->pattern, 0x4000FABCu);
    EXPECT_EQ(result.modes[rmNearest].checked, 0xFABCu);
    EXPECT_EQ(result.modes[rmNearest].disagreements, 0u);
  }
}

// A watched routine stops the run at its first call that changes the unit: the patterns before
// it are checked, no later mode runs, and the change is never taken for the unit's fault.
TEST_F(ExhaustiveSingleTest, AWatchedRoutineThatChangesTheUnitStopsTheRunAtThatCall) {
  TExhaustiveSingleOptions aroundTwo;
  aroundTwo.begin = 0x3FFFFF00;
  aroundTwo.end = 0x40000100;
  const struct {
    const char* symbol;
    TExhaustiveSingleOptions options;
    std::uint32_t pattern;
    std::uint64_t checked;
    std::string change;
  } cases[] = {
      {"RoundSingleSetsTruncate", Strided(), 0, 0, "the routine changed the x87 control word from 0x1373 to 0x1F73"},
      {"RoundSingleUnmasksAll", Strided(), 0, 0, "the routine changed the x87 control word from 0x1373 to 0x1340"},
      {"RoundSingleLeavesValue", Strided(), 0, 0, "the routine left 1 value on the x87 register stack"},
      {"RoundSingleSetsTruncateAtTwo", aroundTwo, 0x40000000, 0x100,
       "the routine changed the x87 control word from 0x1373 to 0x1F73"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    const TExhaustiveSingleResult result = ValidateSingleExhaustive(Wrong(c.symbol), Watched(c.options));
    EXPECT_FALSE(result.Passed());
    EXPECT_FALSE(result.UnitFaulty());
    ASSERT_TRUE(result.UnitChange().has_value());
    EXPECT_EQ(result.UnitChange()->pattern, c.pattern);
    EXPECT_EQ(result.UnitChange()->rounding, rmNearest);
    EXPECT_EQ(UnitChangeText(result.UnitChange()->watch), c.change);
    EXPECT_EQ(result.modes[rmNearest].checked, c.checked);
    EXPECT_EQ(result.modes[rmNearest].disagreements, 0u);
    for (unsigned rounding : {rmDown, rmUp, rmTruncate}) {
      EXPECT_EQ(result.modes[rounding].rounding, rounding);
      EXPECT_EQ(result.modes[rounding].checked, 0u) << "mode " << rounding;
    }
  }
  // Unwatched, the reference ran under the routine's rounding control after 2.0: the unit was
  // blamed for the routine's change.
  EXPECT_TRUE(ValidateSingleExhaustive(Wrong("RoundSingleSetsTruncateAtTwo"), aroundTwo).UnitFaulty());
}

// Watching changes no verdict of a routine that leaves the unit alone.
TEST_F(ExhaustiveSingleTest, AWatchedRoutineThatBehavesGetsTheSameResult) {
  for (const TRoundSingleFunction routine : {RoundSingleTern2, Wrong("RoundSingleTruncating"),
                                             Wrong("RoundSingleQuietIndefinite"), Wrong("RoundSingleInvalidAtOne")}) {
    const TExhaustiveSingleResult plain = ValidateSingleExhaustive(routine, Strided());
    const TExhaustiveSingleResult watched = ValidateSingleExhaustive(routine, Watched(Strided()));
    EXPECT_FALSE(watched.UnitChange().has_value());
    EXPECT_EQ(watched.Passed(), plain.Passed());
    EXPECT_FALSE(watched.UnitFaulty());
    for (unsigned rounding : AllRoundings) {
      SCOPED_TRACE(rounding);
      EXPECT_EQ(watched.modes[rounding].checked, StridedCount);
      EXPECT_EQ(watched.modes[rounding].disagreements, plain.modes[rounding].disagreements);
      EXPECT_EQ(watched.modes[rounding].first.has_value(), plain.modes[rounding].first.has_value());
      if (plain.modes[rounding].first) ExpectDisagreement(watched.modes[rounding], *plain.modes[rounding].first);
    }
  }
}

// The reference runs alone in a watched run, and the model still judges it.
TEST_F(ExhaustiveSingleTest, AWatchedRunStillFindsTheUnitsFault) {
  TExhaustiveSingleOptions options =
      Watched(RangeWithReference(0x401FFF00, 0x40200100, ReferenceOffByOneAtTwoAndAHalf));
  options.watchedReference = SingleReferenceOffByOneAtTwoAndAHalf;
  const TExhaustiveSingleResult result = ValidateSingleExhaustive(RoundSingleTern2, options);
  const std::int64_t right[] = {2, 2, 3, 2};
  for (unsigned rounding : AllRoundings) {
    EXPECT_EQ(result.modes[rounding].unitFaults, 1u) << "mode " << rounding;
    ExpectUnitFault(result.modes[rounding], 0x40200000, right[rounding] + 1, false, {right[rounding], false, true});
  }
  options = Watched(RangeWithReference(0x5EFFFF00, 0x5F000100, ReferenceWithoutInvalidFlag));
  options.watchedReference = SingleReferenceWithoutInvalidFlag;
  const TExhaustiveSingleResult flagless = ValidateSingleExhaustive(RoundSingleIbis, options);
  for (unsigned rounding : AllRoundings) {
    EXPECT_EQ(flagless.modes[rounding].unitFaults, 0x100u) << "mode " << rounding;
    ExpectUnitFault(flagless.modes[rounding], 0x5F000000, Indefinite, false, {Indefinite, true, false});
  }
}

TEST(ExhaustiveControlWordTest, IsTheStartupWordWithTheRoundingAndTheInvalidExceptionMasked) {
  EXPECT_EQ(ExhaustiveControlWord(rmNearest), 0x1333);
  EXPECT_EQ(ExhaustiveControlWord(rmDown), 0x1733);
  EXPECT_EQ(ExhaustiveControlWord(rmUp), 0x1B33);
  EXPECT_EQ(ExhaustiveControlWord(rmTruncate), 0x1F33);
}

}  // namespace
