/*
 * Runs the assembly loops and turns the raw readings they leave into spans and costs per
 * conversion. Each measurement hands a zeroed TLoopRecord to the loop chosen by width and kind,
 * and SpanOf reduces it to differences and counts. Whole sweeps go through routines called by
 * name, while short trials take theirs from LoopCopyTable by copy number. A cost joins a sweep,
 * its baseline and a fixed-argument loop; the sweep comes first because its step count sets the
 * length of the fixed loop.
 */
#include "harness/timing/loop_timing.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>

#include <cpuid.h>

#include "core/errors.h"

// What a measured loop leaves behind; measured_runs.S relies on this layout.
struct TLoopRecord {
  std::int64_t i1;
  std::int64_t i2;
  std::uint64_t tsc1;
  std::uint64_t tsc2;
  std::int64_t steps;
  std::int64_t ns1;
  std::int64_t ns2;
  // A stretch's X, in at the start and out at the end, and whether to start the sweep instead.
  std::array<std::uint8_t, 16> x;
  // A full eight bytes and not a bool: seven eight-byte fields end at 56 and x at 72, where the
  // loops look for this one.
  std::int64_t fromStart;
};
// A field moved or resized stops the build here; otherwise the loops would store their readings in
// the wrong places.
static_assert(offsetof(TLoopRecord, i1) == 0 && offsetof(TLoopRecord, i2) == 8 && offsetof(TLoopRecord, tsc1) == 16 &&
              offsetof(TLoopRecord, tsc2) == 24 && offsetof(TLoopRecord, steps) == 32 &&
              offsetof(TLoopRecord, ns1) == 40 && offsetof(TLoopRecord, ns2) == 48 && offsetof(TLoopRecord, x) == 56 &&
              offsetof(TLoopRecord, fromStart) == 72);

extern "C" {
// The steady clock, called by the loops at both ends of their span.
std::int64_t MonotonicNanoseconds() {
  // The clock's own tick length is left open by the standard, hence the cast. Its epoch is
  // arbitrary, so only differences of two readings mean anything.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The RTL routines are the ones run for the reference. The baselines have no such twin, as they
// convert nothing.
void MeasuredExtendedRun(TLoopRecord* record);
void MeasuredExtendedRTLRun(TLoopRecord* record);
void MeasuredDoubleRun(TLoopRecord* record);
void MeasuredDoubleRTLRun(TLoopRecord* record);
void MeasuredSingleRun(TLoopRecord* record);
void MeasuredSingleRTLRun(TLoopRecord* record);
void BaselineExtendedRun(TLoopRecord* record);
void BaselineDoubleRun(TLoopRecord* record);
void BaselineSingleRun(TLoopRecord* record);
void FixedExtendedRun(TLoopRecord* record, std::int64_t steps);
void FixedExtendedRTLRun(TLoopRecord* record, std::int64_t steps);
void FixedDoubleRun(TLoopRecord* record, std::int64_t steps);
void FixedDoubleRTLRun(TLoopRecord* record, std::int64_t steps);
void FixedSingleRun(TLoopRecord* record, std::int64_t steps);
void FixedSingleRTLRun(TLoopRecord* record, std::int64_t steps);
// The copies of a ranking's loops (measured_runs.S): per width in AllWidths' order, per kind in
// TCopyKind's, LoopCopies of each.
extern void (*const LoopCopyTable[3][5][LoopCopies])(TLoopRecord*, std::int64_t);
}

namespace {

bool ExtendedFeature(unsigned leaf, unsigned edxBit) {
  unsigned eax, ebx, ecx, edx;
  // The highest extended leaf has to be checked first: CPUID asked for a leaf beyond it does not
  // report that leaf's features.
  if (__get_cpuid_max(0x80000000, nullptr) < leaf) return false;
  __cpuid(leaf, eax, ebx, ecx, edx);
  return (edx >> edxBit) & 1;
}

// Has to come before any loop runs, since RDTSCP on a processor without it raises an
// invalid-opcode fault instead of an error that can be caught.
void RequireRdtscp() {
  if (!HasRdtscp()) throw TWorkbenchError("This processor has no RDTSCP instruction to time the loops with");
}

// With `converts`, 1000 steps count as 2000 conversions. The ticks are subtracted unsigned, so the
// difference holds even if the counter wrapped between the readings.
TLoopSpan SpanOf(const TLoopRecord& record, bool converts) {
  return {static_cast<std::int64_t>(record.tsc2 - record.tsc1),
          record.ns2 - record.ns1,
          record.steps,
          converts ? 2 * record.steps : 0,
          record.i1,
          record.i2};
}

// No conversions, as in a stretch without steps, gives 0.0 and not a division by zero.
double PerConversion(double amount, std::int64_t conversions) {
  return conversions > 0 ? amount / static_cast<double>(conversions) : 0.0;
}

using TStretchRun = void (*)(TLoopRecord*, std::int64_t);

// A stretch of `run` from `from`; `next` := where it ended.
TLoopSpan MeasureStretch(TStretchRun run, bool converts, std::int64_t steps, const TSweepPosition& from,
                         TSweepPosition& next) {
  TLoopRecord record{};
  record.x = from.x;
  record.fromStart = from.atStart;
  run(&record, std::max<std::int64_t>(steps, 0));
  // Fewer steps than asked for mean that the sweep reached its limit: 700 of 1000 sets atStart,
  // and the next stretch begins the sweep again. Otherwise it goes on from the X stored here.
  next = {record.x, record.steps < steps};
  return SpanOf(record, converts);
}

// The order is the second index of LoopCopyTable, so it must change together with the table. The
// enum is unscoped so that a kind can serve as an index directly.
enum TCopyKind { CandidateStretch, ReferenceStretch, BaselineStretch, CandidateFixed, ReferenceFixed };

TStretchRun CopyOf(TSweepWidth width, TCopyKind kind, int copy) {
  // Keeps the index inside the table: with 12 copies, 0 to 11 pass, and -1 or 12 throw.
  if (copy < 0 || copy >= LoopCopies) throw TWorkbenchError("no copy " + std::to_string(copy) + " of the loops");
  const int row = width == TSweepWidth::Extended ? 0 : width == TSweepWidth::Double ? 1 : 2;
  return LoopCopyTable[row][kind][copy];
}

}  // namespace

bool HasRdtscp() { return ExtendedFeature(0x80000001, 27); }

TLoopSpan MeasureSweep(TSweepWidth width, bool reference) {
  RequireRdtscp();
  TLoopRecord record{};
  switch (width) {
    case TSweepWidth::Extended:
      (reference ? MeasuredExtendedRTLRun : MeasuredExtendedRun)(&record);
      break;
    case TSweepWidth::Double:
      (reference ? MeasuredDoubleRTLRun : MeasuredDoubleRun)(&record);
      break;
    case TSweepWidth::Single:
      (reference ? MeasuredSingleRTLRun : MeasuredSingleRun)(&record);
      break;
  }
  return SpanOf(record, true);
}

TLoopSpan MeasureBaseline(TSweepWidth width) {
  RequireRdtscp();
  TLoopRecord record{};
  switch (width) {
    case TSweepWidth::Extended:
      BaselineExtendedRun(&record);
      break;
    case TSweepWidth::Double:
      BaselineDoubleRun(&record);
      break;
    case TSweepWidth::Single:
      BaselineSingleRun(&record);
      break;
  }
  return SpanOf(record, false);
}

// A negative count is raised to 0, because -1 read as unsigned would be the largest count there
// is.
TLoopSpan MeasureFixedArgument(TSweepWidth width, bool reference, std::int64_t steps) {
  RequireRdtscp();
  steps = std::max<std::int64_t>(steps, 0);  // the loop counts up to `steps`, unsigned
  TLoopRecord record{};
  switch (width) {
    case TSweepWidth::Extended:
      (reference ? FixedExtendedRTLRun : FixedExtendedRun)(&record, steps);
      break;
    case TSweepWidth::Double:
      (reference ? FixedDoubleRTLRun : FixedDoubleRun)(&record, steps);
      break;
    case TSweepWidth::Single:
      (reference ? FixedSingleRTLRun : FixedSingleRun)(&record, steps);
      break;
  }
  return SpanOf(record, true);
}

// The baseline makes the sweep's steps without converting, so the difference is left to the
// conversions. A sweep of 50,000 ns and a baseline of 10,000 ns over 1000 steps give 40,000 / 2000
// = 20 ns. Noise can make the result negative, and it is returned as it is.
double TConversionCost::Nanoseconds() const {
  return PerConversion(static_cast<double>(sweep.nanoseconds - baseline.nanoseconds), sweep.conversions);
}
double TConversionCost::Ticks() const {
  return PerConversion(static_cast<double>(sweep.ticks - baseline.ticks), sweep.conversions);
}
// Nothing is subtracted here, so the fixed loop's own overhead is part of the figure.
double TConversionCost::FixedNanoseconds() const {
  return PerConversion(static_cast<double>(fixed.nanoseconds), fixed.conversions);
}
double TConversionCost::FixedTicks() const {
  return PerConversion(static_cast<double>(fixed.ticks), fixed.conversions);
}

// MeasureSweep checks for RDTSCP, which covers the direct call of the fixed loop further down. A
// copy number out of range throws only after the sweep and baseline have run.
TConversionCost MeasureConversionCost(TSweepWidth width, bool reference, int copy) {
  TConversionCost cost;
  cost.sweep = MeasureSweep(width, reference);
  cost.baseline = MeasureBaseline(width);
  TLoopRecord record{};
  CopyOf(width, reference ? ReferenceFixed : CandidateFixed, copy)(&record, cost.sweep.steps);
  cost.fixed = SpanOf(record, true);
  return cost;
}

// `next` must not be the same object as `from`: the sweep writes `next` before the baseline reads
// `from`, and the baseline would then cover another stretch.
TConversionCost MeasureShortTrial(TSweepWidth width, bool reference, std::int64_t steps, const TSweepPosition& from,
                                  TSweepPosition& next, int copy, const std::vector<int>& fixedCopies) {
  RequireRdtscp();
  TConversionCost cost;
  TSweepPosition baselineEnd;
  cost.sweep =
      MeasureStretch(CopyOf(width, reference ? ReferenceStretch : CandidateStretch, copy), true, steps, from, next);
  // Starts from the same X as the sweep, so that both walk the same values. Where it ends is
  // dropped, as the sweep has already set `next`.
  cost.baseline = MeasureStretch(CopyOf(width, BaselineStretch, copy), false, steps, from, baselineEnd);
  const std::vector<int> copies = fixedCopies.empty() ? std::vector<int>{copy} : fixedCopies;
  std::vector<TStretchRun> runs;
  // All copies are looked up before the first is timed, so a wrong number throws before any fixed
  // loop runs.
  for (int fixedCopy : copies) runs.push_back(CopyOf(width, reference ? ReferenceFixed : CandidateFixed, fixedCopy));
  // Divides the steps actually made, not those asked for: 1000 steps on 3 copies give 333 each. At
  // least one step keeps the span from being empty when there are more copies than steps.
  const std::int64_t share = std::max<std::int64_t>(1, cost.sweep.steps / static_cast<std::int64_t>(copies.size()));
  // cost.fixed holds no measurement before the first pass, so the first span is taken without a
  // comparison.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    TLoopRecord record{};
    runs[i](&record, share);
    const TLoopSpan span = SpanOf(record, true);
    // The same steps on every copy: the fewest ticks (or nanoseconds, where the TSC did not
    // tick) is the cheapest per step.
    if (i == 0 || (span.ticks > 0 ? span.ticks < cost.fixed.ticks : span.nanoseconds < cost.fixed.nanoseconds))
      cost.fixed = span;
  }
  return cost;
}
