// The probe for any width: one operand converted by each routine of its width and by the
// reference, with every exception masked, so that each conversion gives its integer and the
// flags it raised (an out-of-range value, an infinity or a NaN the integer indefinite and the
// invalid flag) rather than a fault. The window's probe is another thing: it converts under the
// window's own control word, where the invalid operation faults.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/control_settings.h"
#include "core/x87_store_model.h"
#include "harness/probe/probe_operand.h"
#include "harness/routine.h"

struct TProbeRequest {
  TProbeOperand operand;
  unsigned precision;  // pcSingle, pcDouble or pcExtended
  unsigned rounding;   // rmNearest, rmDown, rmUp or rmTruncate
  // Of the operand's width; the reference of the width is added after them.
  std::vector<TRoutine> routines;
};

// The probe of `text` under `control`, read as ReadProbeOperand reads it at `width` or, when none
// is given, at the width of `routines` when they have one (the seven have three: Extended
// then), by the routines of `routines` of its width (none, when none has it).
TProbeRequest ProbeRequestFor(std::string_view text, std::optional<TSweepWidth> width, const TControlChoice& control,
                              const std::vector<TRoutine>& routines, std::string_view decimalSeparator);

struct TProbeConversion {
  std::string label;
  std::optional<TStoreOutcome> outcome;  // none when the routine failed
  std::string failure;                   // then why: "the routine crashed (SIGSEGV)", a change of the unit
};

struct TProbeRecord {
  TProbeOperand operand;
  unsigned precision;
  unsigned rounding;
  std::vector<TProbeConversion> conversions;  // the routines in order, then the reference

  bool AllConverted() const;
};

// Each routine runs as every part runs it (isolation/checked_run.h): a loaded one in a child
// process, with the unit checked after its call; a routine of another width than the operand's
// is refused (TWorkbenchError).
TProbeRecord RunProbe(const TProbeRequest& request);
