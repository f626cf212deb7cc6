// Exhaustive validation of a Single candidate: every one of the 2^32 Single bit patterns under each
// of the four rounding modes, compared with the reference on the result and on the invalid flag.
//
// The invalid-operation exception is masked for the check, so out-of-range values, infinities and
// NaNs must give the integer indefinite (INT64_MIN) and raise the invalid flag, as the reference
// does. The precision control is Extended (it does not affect loads and integer stores). The work
// is split over threads, each loading its own control word: the x87 state is per thread, and
// neither the slots nor DefaultControlWord are touched, so the candidate is passed directly.
//
// The reference itself is checked against the store model (core/x87_store_model.h) on every
// pattern, on the result and the invalid flag: a disagreement there is the x87 unit's fault, not
// the candidate's. The precision flag is not compared here: reading it per pattern needs an
// FNCLEX per conversion, which costs about 70 ns on this processor and would make the check
// several times slower.
//
// A routine from outside the program (watchUnit) is not trusted to leave the unit alone: the
// patterns go in stretches, each first through the reference alone on a freshly initialised unit
// (whose outcomes the model judges), then through the routine, its control word compared after
// every call and the rest of the unit (the stack, the flags, pending exceptions) at the end of the
// stretch; where anything changed the stretch is called again one call at a time, each checked
// (x87_store_call.h, unit_watch.h), to find the first call that changed it. The run stops there,
// on every thread and in every mode after it, so that no reference call ever runs on a unit the
// routine has changed and the routine's change is never taken for the unit's fault.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/round_unit.h"
#include "core/unit_watch.h"
#include "core/x87_store_model.h"

inline constexpr std::uint64_t SinglePatternCount = std::uint64_t{1} << 32;

struct TExhaustiveSingleOptions {
  // Patterns begin, begin + stride, begin + 2 * stride, ... below end.
  std::uint64_t begin = 0;
  std::uint64_t end = SinglePatternCount;
  std::uint64_t stride = 1;
  unsigned threads = 0;    // 0: one per CPU the job was given (machine/job_cpus.h)
  bool checkModel = true;  // check the reference against the store model too
  // The reference, with ReferenceRound's convention (value in st(0), result in rax); the tests
  // put a faulty one here to see a faulty unit reported.
  void (*reference)() = ReferenceRound;
  // A routine from outside the program: the unit checked after every call of it, as above.
  bool watchUnit = false;
  // The reference as a System V function of a Single, which the watched run calls.
  TRoundSingleFunction watchedReference = ReferenceRoundSingle;
};

struct TSingleDisagreement {
  std::uint32_t pattern;
  std::int64_t reference;
  std::int64_t candidate;
  bool referenceInvalid;  // the invalid flag (status word bit 0) after the conversion
  bool candidateInvalid;
};

// A pattern where the reference (the x87 unit) and the store model disagree.
struct TUnitFault {
  std::uint32_t pattern;
  std::int64_t reference;
  bool referenceInvalid;
  TStoreOutcome model;
};

// The call of a watched routine that changed the x87 unit: the run stopped there.
struct TExhaustiveUnitChange {
  std::uint32_t pattern;
  unsigned rounding;
  TUnitWatch watch;
};

struct TExhaustiveModeResult {
  unsigned rounding;  // rmNearest, rmDown, rmUp or rmTruncate
  std::uint64_t checked = 0;
  std::uint64_t disagreements = 0;
  std::optional<TSingleDisagreement> first;  // the lowest disagreeing pattern
  std::uint64_t unitFaults = 0;              // patterns where the reference disagrees with the model
  std::optional<TUnitFault> firstUnitFault;  // the lowest of them
  // With watchUnit, the lowest pattern of this mode at which the routine changed the unit; every
  // pattern before it is checked and counted, none after it, and no later mode runs.
  std::optional<TExhaustiveUnitChange> unitChange;
  double seconds = 0;

  double ValuesPerSecond() const { return seconds > 0 ? static_cast<double>(checked) / seconds : 0; }
};

struct TExhaustiveSingleResult {
  std::array<TExhaustiveModeResult, 4> modes;  // in rounding-code order
  unsigned threads = 0;
  double seconds = 0;

  // The candidate agreed with the reference on every pattern, and changed no unit.
  bool Passed() const;
  // Where a watched routine changed the unit, when it did.
  std::optional<TExhaustiveUnitChange> UnitChange() const;
  // The reference disagreed with the model on some pattern: no verdict of the run can be trusted.
  bool UnitFaulty() const;
  std::uint64_t Checked() const;
  double ValuesPerSecond() const { return seconds > 0 ? static_cast<double>(Checked()) / seconds : 0; }
};

// Runs the four modes one after the other, each over all threads; `beforeMode`, when given, is
// called with each mode's rounding code before it starts (a caller's progress display). Throws
// TWorkbenchError for a stride of 0 or a range that is empty or reaches past 2^32.
TExhaustiveSingleResult ValidateSingleExhaustive(TRoundSingleFunction candidate,
                                                 const TExhaustiveSingleOptions& options = {},
                                                 const std::function<void(unsigned rounding)>& beforeMode = {});

// The patterns checked per mode: begin, begin + stride, ... below end.
std::uint64_t ExhaustivePatternsPerMode(const TExhaustiveSingleOptions& options);

// The control word of a check under `rounding`: the start-up word with that rounding control and
// the invalid-operation exception masked.
std::uint16_t ExhaustiveControlWord(unsigned rounding);
