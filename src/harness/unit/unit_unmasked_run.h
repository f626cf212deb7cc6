// The unmasked pass of the unit check: a few cases of each operation with the exception it raises
// unmasked (IE: nothing stored, nothing popped; PE: the store completes; DE of FRNDINT: not
// performed), and of each load (DE and IE of FLD m32/m64), each held to the SIGFPE, its si_code and
// the state its handler sees. An operation is judged on what the unit's load gave it. Runs inside
// WithSigfpeCaught (unit_system.h), on one thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "harness/unit/unit_check.h"

// Runs the group's unmasked cases (`sse`: MXCSR set as in the masked runs), adding their probes to the group and their
// kinds to the counts and first cases.
void RunUnmaskedGroup(TUnitGroup& group, bool sse, std::array<std::uint64_t, UnitKindCount>& counts,
                      std::array<std::optional<TUnitCase>, UnitKindCount>& firsts);
