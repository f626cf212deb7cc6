/*
 * Converts one operand with each requested routine and then with the reference of the same width,
 * collecting an outcome or a failure text for each. ProbeRequestFor reads the operand first,
 * because its width decides which routines are kept. RunProbe hands each routine to RunChecked,
 * which calls back into Convert with the kind of check to make. Convert loads the probe's control
 * word for the call and puts the default one back after a normal return.
 */
#include "harness/probe/probe_run.h"

#include <variant>

#include "core/candidates.h"
#include "core/control_word.h"
#include "core/round_unit.h"
#include "core/unit_watch.h"
#include "core/x87_store_call.h"
#include "harness/isolation/checked_run.h"

namespace {

constexpr std::uint16_t WatchedFlags = StoreInvalidFlag | StoreInexactFlag;

// One call of `routine` on the operand under `controlWord`, checked when `check` says so: a call
// that changed the unit throws its description.
TStoreOutcome Convert(const decltype(TRoutine::routine)& routine, const TCaseOperand& operand,
                      std::uint16_t controlWord, TCallCheck check) {
  LoadControlWord(controlWord);
  TStoreOutcome outcome{};
  TUnitWatch watch{};
  TUnitWatch* const watched = check == TCallCheck::Checked ? &watch : nullptr;
  // One is the size of the batch, meaning that no call changed the unit; an unchecked call leaves
  // it so. A checked call that did change it gives index 0.
  std::size_t changedAt = 1;
  if (const auto* f = std::get_if<TRoundExtendedFunction>(&routine)) {
    const TExtendedBits bits = ExtendedBitsOf(operand);
    if (watched)
      changedAt = CallStoreExtendedBatchChecked(*f, &bits, sizeof bits, 1, &outcome, WatchedFlags, watched);
    else
      outcome = CallStoreExtended(*f, &bits);
  } else if (const auto* g = std::get_if<TRoundDoubleFunction>(&routine)) {
    if (watched)
      changedAt =
          CallStoreDoubleBatchChecked(*g, &operand.bits, sizeof operand.bits, 1, &outcome, WatchedFlags, watched);
    else
      outcome = CallStoreDouble(*g, operand.bits);
  } else {
    // A Single's pattern lies in the low 32 bits, which the cast keeps.
    const auto single = static_cast<std::uint32_t>(operand.bits);
    const auto h = std::get<TRoundSingleFunction>(routine);
    if (watched)
      changedAt = CallStoreSingleBatchChecked(h, &single, sizeof single, 1, &outcome, WatchedFlags, watched);
    else
      outcome = CallStoreSingle(h, single);
  }
  if (changedAt == 0) {
    // The throw skips the restoring load below, so the unit is set up again here first.
    StartupInitialise();
    throw TWorkbenchError(UnitChangeText(watch));
  }
  LoadControlWord(DefaultControlWord);
  return outcome;
}

// The reference has no library, and the width picks the function whose argument type matches the
// operand.
TRoutine ReferenceOf(TSweepWidth width) {
  switch (width) {
    case TSweepWidth::Extended:
      return {std::string(ReferenceExtendedLabel), ReferenceRoundExtended, std::nullopt};
    case TSweepWidth::Double:
      return {std::string(ReferenceDoubleLabel), ReferenceRoundDouble, std::nullopt};
    case TSweepWidth::Single:
      break;
  }
  return {std::string(ReferenceSingleLabel), ReferenceRoundSingle, std::nullopt};
}

}  // namespace

// True for a record without conversions; RunProbe's own records hold at least the reference's.
bool TProbeRecord::AllConverted() const {
  for (const TProbeConversion& conversion : conversions)
    if (!conversion.outcome) return false;
  return true;
}

TProbeRequest ProbeRequestFor(std::string_view text, std::optional<TSweepWidth> width, const TControlChoice& control,
                              const std::vector<TRoutine>& routines, std::string_view decimalSeparator) {
  // The routines' one width, Extended when they have several.
  TSweepWidth otherwise = routines.empty() ? TSweepWidth::Extended : routines.front().Width();
  // Once set to Extended it stays so: Double, Single, Double gives Extended, since each later
  // routine either differs and sets it again or already matches.
  for (const TRoutine& routine : routines)
    if (routine.Width() != otherwise) otherwise = TSweepWidth::Extended;
  TProbeRequest request{ReadProbeOperand(text, width, otherwise, decimalSeparator),
                        PrecisionCode(control.precision),
                        RoundingCode(control.rounding),
                        {}};
  // Filtered by the width the operand was read at, which its digits may have decided: 0x and 8
  // digits keep only the Single routines. The list may end up empty, and the probe then runs the
  // reference alone.
  for (const TRoutine& routine : routines)
    if (routine.Width() == request.operand.width) request.routines.push_back(routine);
  return request;
}

TProbeRecord RunProbe(const TProbeRequest& request) {
  const TProbeOperand& operand = request.operand;
  TProbeRecord record{operand, request.precision, request.rounding, {}};
  std::vector<TRoutine> routines = request.routines;
  routines.push_back(ReferenceOf(operand.width));
  // One control word serves all the conversions, so their results differ only by routine.
  const std::uint16_t controlWord = MaskedControlWord(request.precision, request.rounding);
  for (const TRoutine& routine : routines) {
    // Convert picks the operand's layout from the routine's type and not from operand.width.
    // Without this check a Double routine given the Single 1.0, 0x3F800000, would convert a tiny
    // subnormal number. The throw also discards the conversions already made.
    if (routine.Width() != operand.width)
      throw TWorkbenchError(routine.label + " takes " + WidthTitle(routine.Width()) + " values, the operand is " +
                            WidthTitle(operand.width));
    const TIsolated<TStoreOutcome> run = RunChecked<TStoreOutcome>(
        routine, [&](TCallCheck check) { return Convert(routine.routine, operand.operand, controlWord, check); });
    // A failed routine is recorded and the loop goes on, so the reference still runs after it.
    record.conversions.push_back({routine.label, run.result, run.failure.value_or("")});
  }
  return record;
}
