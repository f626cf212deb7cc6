// The unit check's work and its report, put together without the operating system: the work
// items the models give, and the report gathered from what the items found, with the unmasked
// pass run on the model's groups (inside WithSigfpeCaught, unit_system.h).
#pragma once

#include <vector>

#include "harness/unit/unit_check.h"
#include "harness/unit/unit_masked_run.h"

// The widths of the groups in report order.
inline constexpr TSweepWidth UnitWidths[3] = {TSweepWidth::Single, TSweepWidth::Double, TSweepWidth::Extended};

// FILD and FBLD have one group, of the width Extended (the register they fill); the others one
// per width.
inline bool UnitGroupHas(TX87Operation operation, TSweepWidth width) {
  return !LoadsInteger(operation) || width == TSweepWidth::Extended;
}

// One item per selected operation, width and rounding: the edge cases (if asked) and the
// settings' part of the random cases.
std::vector<TUnitWorkItem> UnitItemsFromModel(const TUnitSettings& settings);

// Runs one item: its masked cases, or its group's passes (inside WithSigfpeCaught).
TUnitWorkResult RunUnitWorkItem(const TUnitWorkItem& item, TUnitCaseLineSink* write);
// The result of an item that gave none: the group's kind crashed or hung, with what happened.
TUnitWorkResult FailedUnitWorkResult(const TUnitWorkItem& item, const std::string& failure, bool hung);

// The items as the CPU can run them: MXCSR left alone without SSE, FISTTP not probed without SSE3.
void FitItemsToCpu(std::vector<TUnitWorkItem>& items, const TUnitCpu& cpu);

// The groups by operation and width, in that order, with each kind's count and first case;
// `results[i]` is what items[i] found. `seconds` is left to the caller.
TUnitReport GatherUnitReport(const TUnitSettings& settings, const TUnitCpu& cpu,
                             const std::vector<TUnitWorkItem>& items, const std::vector<TUnitWorkResult>& results);
