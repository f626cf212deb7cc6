// The unmasked pass of the unit check: a few invalid cases of each operation with the
// invalid-operation exception unmasked, which must store nothing, pop nothing and raise SIGFPE
// with FPE_FLTINV at the next waiting instruction. Runs inside WithSigfpeCaught (unit_system.h),
// on one thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "harness/unit/unit_check.h"

// Runs the group's unmasked cases (`sse`: MXCSR set as in the masked runs), adding their probes to the group and their
// kinds to the counts and first cases.
void RunUnmaskedGroup(TUnitGroup& group, bool sse, std::array<std::uint64_t, UnitKindCount>& counts,
                      std::array<std::optional<TUnitCase>, UnitKindCount>& firsts);
