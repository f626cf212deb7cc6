// The validation sweeps: every value of a geometric or an integer sweep, and its negation, is
// converted by ReferenceRound and by the candidate installed in the slot of the sweep's width,
// under the control word loaded at the time. A sweep stops at the first disagreement.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/unit_watch.h"
#include "core/verdict_text.h"
#include "core/width.h"
#include "harness/routine.h"

enum class TSweepKind { Geometric, Integers };

// A sweep value at its width. Extended: `signExponent` holds the sign bit and the biased
// exponent, `bits` the 64-bit significand. Double: `bits` holds all 64 bits. Single: the low 32
// bits of `bits`. `signExponent` is 0 for Double and Single.
struct TSweepValue {
  long double value;  // exact: every Double and Single is an Extended
  std::uint16_t signExponent;
  std::uint64_t bits;
};

// The first value on which the reference and the candidate differed.
struct TDisagreement {
  TSweepValue argument;  // the value both were given: X, or -X when `negation`
  bool negation;
  std::int64_t reference;
  std::int64_t candidate;
};

struct TSweepReport {
  std::uint64_t valuesTested;                 // values X tested, the disagreeing one included
  std::optional<TDisagreement> disagreement;  // empty when every value agreed
  // A checked sweep: what the call that stopped it changed in the x87 unit.
  std::optional<TUnitWatch> unitChange;

  bool Passed() const { return !disagreement && !unitChange; }
};

// The detailed form of the six sweeps below.
TSweepReport Sweep(TSweepWidth width, TSweepKind kind, TCallCheck check = TCallCheck::Unchecked);

// True when the candidate agreed with the reference on every value.
bool ValidateExtendedGeometric();
bool ValidateExtendedIntegers();
bool ValidateDoubleGeometric();
bool ValidateDoubleIntegers();
bool ValidateSingleGeometric();
bool ValidateSingleIntegers();

// A width's verdict: the geometric sweep, then the integer sweep only when the geometric one
// passed.
struct TWidthReport {
  TSweepReport geometric;
  std::optional<TSweepReport> integers;  // empty when the geometric sweep failed

  bool Passed() const { return geometric.Passed() && integers && integers->Passed(); }
};
TWidthReport ValidateWidth(TSweepWidth width, TCallCheck check = TCallCheck::Unchecked);
