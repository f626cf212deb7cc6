// Shared by the tests that put candidates in the slots: a fixture that restores the three slots,
// candidate sets that fill all three at once, and the number of values each sweep tests when
// every value agrees.
#pragma once

#include <cstdint>

#include "core/candidates.h"
#include "core/control_word.h"
#include "harness/sweeps/validation.h"
#include "x87_fixture.h"

struct TCandidateSet {
  TRoundExtendedFunction extended;
  TRoundDoubleFunction dbl;
  TRoundSingleFunction single;
};

inline constexpr TCandidateSet FirstCandidates{RoundExtendedTern2, RoundDoubleTern2, RoundSingleTern2};

class SweepTest : public X87Test {
 protected:
  void TearDown() override {
    Install(FirstCandidates);
    X87Test::TearDown();
  }

  static void Install(const TCandidateSet& set) {
    RoundExtendedFunction = set.extended;
    RoundDoubleFunction = set.dbl;
    RoundSingleFunction = set.single;
  }
};

inline constexpr std::uint64_t IntegerSweepValues = 10000000;

// Values a geometric sweep tests when every value agrees. Extended and Double as documented for
// the sweeps. Single (from 2^-126) from an exact model of the sweep's arithmetic,
// sweeps/geometric_count_model.py, which gives the Extended and Double counts too; at 24 bits the
// precision control changes nothing. X stays positive, so rmDown and rmTruncate round alike.
inline std::uint64_t GeometricSweepValues(TSweepWidth width, unsigned precision, unsigned rounding) {
  if (width == TSweepWidth::Single) {
    return rounding == rmNearest ? 1264869 : rounding == rmUp ? 1264325 : 1265413;
  }
  if (precision != pcSingle || rounding == rmNearest) return 1865188;
  return rounding == rmUp ? 1864386 : 1865990;
}
