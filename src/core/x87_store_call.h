// Single calls of a rounding routine with the flags it raises (assembly in x87_store_call.S), for
// comparing candidates and the reference with the store model.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/round_unit.h"
#include "core/unit_watch.h"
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

// The same call on `count` operands lying `stride` bytes apart (the operand's bits at the start of
// each: a TExtendedBits, a 64-bit or a 32-bit pattern), the outcomes written to outcomes[0..count).
// The status flags in `watched` (StoreInvalidFlag, StoreInexactFlag) are clear at every call:
// all flags are cleared first, and again after a call that left a watched one set. An unwatched
// flag may stay set from an earlier call, so its field in the outcomes means nothing.
inline constexpr std::uint16_t StoreInvalidFlag = 0x0001;
inline constexpr std::uint16_t StoreInexactFlag = 0x0020;
void CallStoreExtendedBatch(TRoundExtendedFunction routine, const void* operands, std::size_t stride, std::size_t count,
                            TStoreOutcome* outcomes, std::uint16_t watched);
void CallStoreDoubleBatch(TRoundDoubleFunction routine, const void* operands, std::size_t stride, std::size_t count,
                          TStoreOutcome* outcomes, std::uint16_t watched);
void CallStoreSingleBatch(TRoundSingleFunction routine, const void* operands, std::size_t stride, std::size_t count,
                          TStoreOutcome* outcomes, std::uint16_t watched);

// The same, for a routine from outside the program, with the unit checked after every call as
// unit_watch.h describes (the control word as at the start, the register stack's top where it
// was, no unmasked exception pending): the batch stops after the first call that changed it,
// leaving the unit as that call left it (its outcome is written). Returns the place of that call,
// or `count` when none changed the unit; `watch` holds the words at the start and after the last
// call, so UnitChangeText can name what changed. The checks add about a fifth to a short
// routine's call.
std::size_t CallStoreExtendedBatchChecked(TRoundExtendedFunction routine, const void* operands, std::size_t stride,
                                          std::size_t count, TStoreOutcome* outcomes, std::uint16_t watched,
                                          TUnitWatch* watch);
std::size_t CallStoreDoubleBatchChecked(TRoundDoubleFunction routine, const void* operands, std::size_t stride,
                                        std::size_t count, TStoreOutcome* outcomes, std::uint16_t watched,
                                        TUnitWatch* watch);
std::size_t CallStoreSingleBatchChecked(TRoundSingleFunction routine, const void* operands, std::size_t stride,
                                        std::size_t count, TStoreOutcome* outcomes, std::uint16_t watched,
                                        TUnitWatch* watch);

}  // extern "C"
