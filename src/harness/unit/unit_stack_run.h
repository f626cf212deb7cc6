// The stack cases of the unit check: each load onto a full stack (an overflow), each store and
// FRNDINT on an empty ST(0) (a stack underflow), under the twelve control words with every exception masked, and with
// the invalid operation unmasked (inside WithSigfpeCaught, unit_system.h). No other operating-system call.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "harness/unit/unit_check.h"

// Runs the group's operation on an empty ST(0), adding its probes to the group and its kinds to
// the counts and first cases (`sse`: MXCSR set as in the masked runs).
void RunEmptyStackCases(TUnitGroup& group, bool sse, std::array<std::uint64_t, UnitKindCount>& counts,
                        std::array<std::optional<TUnitCase>, UnitKindCount>& firsts);
// The load of the group's width onto a full stack (a stack overflow), under the twelve control
// words with every exception masked: IE, SF and C1 set, the real indefinite pushed.
void RunFullStackCases(TUnitGroup& group, bool sse, std::array<std::uint64_t, UnitKindCount>& counts,
                       std::array<std::optional<TUnitCase>, UnitKindCount>& firsts);
