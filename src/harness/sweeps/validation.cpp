/*
 * Runs the assembly loops that compare the candidate with the reference, and turns the raw state
 * they leave into a report. Sweep picks a loop from a table, gives it a zeroed TSweepState and
 * reads the return code to decide what the state means. ValueAt then rebuilds the argument from
 * its stored bytes. ValidateWidth chains the two kinds of sweep, and the Validate functions reduce
 * one unchecked sweep to a bool.
 */
#include "harness/sweeps/validation.h"

#include <cstddef>
#include <cstring>

#include "core/control_word.h"
#include "core/x87_store_model.h"

namespace {

// Shared with validation_sweeps.S, which documents the offsets.
struct TSweepState {
  // The value X at its own width, from the first byte on: 10 bytes are read for Extended, 8 for
  // Double and 4 for Single.
  alignas(16) unsigned char x[16];
  std::uint64_t valuesTested;
  std::int64_t reference;
  std::int64_t candidate;
  TUnitWatch watch;
};
// The assembly reaches the fields by number, so a moved or resized field must stop the build here
// instead of corrupting the state at run time.
static_assert(offsetof(TSweepState, valuesTested) == 16);
static_assert(offsetof(TSweepState, reference) == 24);
static_assert(offsetof(TSweepState, candidate) == 32);
static_assert(offsetof(TSweepState, watch) == 40);

// Return values of the loops.
constexpr unsigned AllAgreed = 0;
// Sweep treats every code other than AllAgreed and UnitChanged as a disagreement; this one says
// that it was met at -X and not at X.
constexpr unsigned DifferedAtNegation = 2;
constexpr unsigned UnitChanged = 3;

}  // namespace

extern "C" {
// C linkage keeps these names unmangled, so that they match the labels in the assembly.
unsigned SweepLoopExtendedGeometric(TSweepState* state);
unsigned SweepLoopExtendedIntegers(TSweepState* state);
unsigned SweepLoopDoubleGeometric(TSweepState* state);
unsigned SweepLoopDoubleIntegers(TSweepState* state);
unsigned SweepLoopSingleGeometric(TSweepState* state);
unsigned SweepLoopSingleIntegers(TSweepState* state);
unsigned SweepLoopCheckedExtendedGeometric(TSweepState* state);
unsigned SweepLoopCheckedExtendedIntegers(TSweepState* state);
unsigned SweepLoopCheckedDoubleGeometric(TSweepState* state);
unsigned SweepLoopCheckedDoubleIntegers(TSweepState* state);
unsigned SweepLoopCheckedSingleGeometric(TSweepState* state);
unsigned SweepLoopCheckedSingleIntegers(TSweepState* state);
}

namespace {

using TSweepLoop = unsigned (*)(TSweepState*);

// Indexed by TCallCheck, TSweepWidth and TSweepKind.
constexpr TSweepLoop Loops[2][3][2] = {
    {{SweepLoopExtendedGeometric, SweepLoopExtendedIntegers},
     {SweepLoopDoubleGeometric, SweepLoopDoubleIntegers},
     {SweepLoopSingleGeometric, SweepLoopSingleIntegers}},
    {{SweepLoopCheckedExtendedGeometric, SweepLoopCheckedExtendedIntegers},
     {SweepLoopCheckedDoubleGeometric, SweepLoopCheckedDoubleIntegers},
     {SweepLoopCheckedSingleGeometric, SweepLoopCheckedSingleIntegers}},
};

// The enumerators' values serve as indices, so reordering an enum means reordering the table too.
TSweepLoop LoopOf(TSweepWidth width, TSweepKind kind, TCallCheck check) {
  return Loops[static_cast<int>(check)][static_cast<int>(width)][static_cast<int>(kind)];
}

// Reads the value stored at `width` in `bytes`, its sign flipped when `negate` (a bit change,
// exactly what FCHS does).
TSweepValue ValueAt(TSweepWidth width, const unsigned char* bytes, bool negate) {
  // Zeroed first, so that signExponent is 0 for Double and Single, which do not set it.
  TSweepValue v{};
  switch (width) {
    case TSweepWidth::Extended: {
      std::memcpy(&v.bits, bytes, 8);
      std::memcpy(&v.signExponent, bytes + 8, 2);
      // The top bit of the 16-bit word is the sign: 1.0 has 0x3FFF here and -1.0 has 0xBFFF. The
      // value is made from the flipped word, so number and bits agree.
      if (negate) v.signExponent ^= 0x8000;
      v.value = LongDoubleOf({v.bits, v.signExponent});
      break;
    }
    case TSweepWidth::Double: {
      std::memcpy(&v.bits, bytes, 8);
      if (negate) v.bits ^= 0x8000000000000000u;
      double d;
      std::memcpy(&d, &v.bits, 8);
      v.value = d;
      break;
    }
    case TSweepWidth::Single: {
      // A separate 32-bit variable leaves the upper half of v.bits zero.
      std::uint32_t bits;
      std::memcpy(&bits, bytes, 4);
      if (negate) bits ^= 0x80000000u;
      v.bits = bits;
      float f;
      std::memcpy(&f, &bits, 4);
      v.value = f;
      break;
    }
  }
  return v;
}

}  // namespace

TSweepReport Sweep(TSweepWidth width, TSweepKind kind, TCallCheck check) {
  TSweepState state{};
  const unsigned outcome = LoopOf(width, kind, check)(&state);
  TSweepReport report{state.valuesTested, std::nullopt, std::nullopt};
  if (outcome == UnitChanged) {
    // The watch is copied into the report before the unit is reinitialised, so that later x87 work
    // does not run in the state the call left behind.
    report.unitChange = state.watch;
    StartupInitialise();
  } else if (outcome != AllAgreed) {
    const bool negation = outcome == DifferedAtNegation;
    // The state holds X even when the loop stopped at -X, so the sign is flipped here to report
    // the argument really given.
    report.disagreement = TDisagreement{ValueAt(width, state.x, negation), negation, state.reference, state.candidate};
  }
  return report;
}

bool ValidateExtendedGeometric() { return Sweep(TSweepWidth::Extended, TSweepKind::Geometric).Passed(); }
bool ValidateExtendedIntegers() { return Sweep(TSweepWidth::Extended, TSweepKind::Integers).Passed(); }
bool ValidateDoubleGeometric() { return Sweep(TSweepWidth::Double, TSweepKind::Geometric).Passed(); }
bool ValidateDoubleIntegers() { return Sweep(TSweepWidth::Double, TSweepKind::Integers).Passed(); }
bool ValidateSingleGeometric() { return Sweep(TSweepWidth::Single, TSweepKind::Geometric).Passed(); }
bool ValidateSingleIntegers() { return Sweep(TSweepWidth::Single, TSweepKind::Integers).Passed(); }

TWidthReport ValidateWidth(TSweepWidth width, TCallCheck check) {
  TWidthReport report{Sweep(width, TSweepKind::Geometric, check), std::nullopt};
  // An integer sweep left empty makes TWidthReport::Passed() false, as does a failed one.
  if (report.geometric.Passed()) report.integers = Sweep(width, TSweepKind::Integers, check);
  return report;
}
