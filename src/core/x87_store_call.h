// Single calls of a rounding routine with the flags it raises (assembly in x87_store_call.S), for
// comparing candidates and the reference with the store model.
#pragma once

#include <cstdint>

#include "core/round_unit.h"
#include "core/x87_store_model.h"

extern "C" {

// Calls `routine` with the operand loaded from its bits (no compiler copy of the value), with
// the exception flags cleared just before the call, and returns its result with the invalid and
// precision flags of the status word read (FNSTSW) right after it. Works under whatever control
// word is loaded; the caller masks the exceptions. `routine` is a candidate or the reference's
// System V entry point (ReferenceRoundExtended/Double/Single).
TStoreOutcome CallStoreExtended(TRoundExtendedFunction routine, const TExtendedBits* operand);
TStoreOutcome CallStoreDouble(TRoundDoubleFunction routine, std::uint64_t bits);
TStoreOutcome CallStoreSingle(TRoundSingleFunction routine, std::uint32_t bits);

}  // extern "C"
