// The kinds of disagreement the unit check sorts what it finds into: their names (as reports and
// known-failures files spell them) and what each means.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

enum class TUnitKind : std::uint8_t {
  Value,           // a wrong integer (or FRNDINT result) where the model's is in range
  Indefinite,      // a wrong or saturated indefinite: the model stores the indefinite
  MissingInvalid,  // IE
  SpuriousInvalid,
  MissingDenormal,  // DE
  SpuriousDenormal,
  MissingInexact,  // PE
  SpuriousInexact,
  SpuriousFlag,      // ZE, OE, UE or ES set where no operation here may set them
  C1,                // C1 wrong: it tells whether an inexact result was rounded away from zero
  StackTop,          // TOP after the operation
  StackTags,         // the tag word
  StackFault,        // SF (the stack-fault flag) set where no stack fault may occur
  StackRegisters,    // the other registers, or the value FIST leaves
  Memory,            // bytes around the destination written (for FRNDINT: any byte)
  Mxcsr,             // MXCSR changed, or a result that depends on MXCSR's rounding, DAZ or FTZ
  PrecisionControl,  // a result that depends on the precision control
  StaleFlags,        // a result that depends on exception flags left set before the case
  UnmaskedStored,    // an exception unmasked: stored where nothing may be, or not the result
  UnmaskedPopped,    // ... TOP not as the exception leaves it (popped or loaded wrongly)
  UnmaskedSignal,    // ... no SIGFPE, another si_code, or elsewhere than the waiting instruction
  UnmaskedRegister,  // ... ST(0) as the handler sees it
  UnmaskedState,     // ... ES and B, FOP, FIP or FDP in the state the handler sees
  Crashed,           // a work item of the group ended its process: a signal where none may come
  Hung,              // a work item of the group gave no result in time
};
inline constexpr std::size_t UnitKindCount = 25;

// The kinds a probe shows, a bit per kind.
constexpr std::uint32_t UnitKindBit(TUnitKind kind) { return std::uint32_t{1} << static_cast<unsigned>(kind); }

// "value", "indefinite", "missing-IE", "spurious-IE", "missing-DE", "spurious-DE", "missing-PE",
// "spurious-PE", "spurious-flag", "C1", "stack-top", "stack-tags", "stack-fault",
// "stack-registers", "memory", "MXCSR", "precision-control",
// "stale-flags", "unmasked-stored", "unmasked-popped", "unmasked-signal", "unmasked-register",
// "unmasked-state", "crashed", "hung".
std::string_view UnitKindName(TUnitKind kind);
std::optional<TUnitKind> UnitKindFromName(std::string_view name);
// What the kind means, in a few words.
std::string_view UnitKindDescription(TUnitKind kind);
