/*
 * Keeps one table of each kind's printed name and meaning, and answers lookups in both directions
 * from it. A kind's enumerator value is its row index, so a kind turns into text by direct
 * indexing, while a name is searched for and the index found is cast back. The rows must therefore
 * follow the enum's order: one out of place would mislabel reports and misread names without any
 * error.
 */
#include "harness/unit/unit_kinds.h"

namespace {

// One row per kind. The table's length is fixed by UnitKindCount: a row too many does not compile,
// but a row too few leaves an empty name at the end unnoticed.
struct TKindEntry {
  std::string_view name;
  std::string_view description;
};

// In the order of TUnitKind.
constexpr TKindEntry Kinds[UnitKindCount] = {
    {"value", "a wrong value where the result is in range"},
    {"indefinite", "a wrong or saturated integer indefinite (or real indefinite for FRNDINT)"},
    {"missing-IE", "the invalid-operation flag IE not set"},
    {"spurious-IE", "the invalid-operation flag IE set where it must not be"},
    {"missing-DE", "the denormal-operand flag DE not set"},
    {"spurious-DE", "the denormal-operand flag DE set where it must not be"},
    {"missing-PE", "the precision (inexact) flag PE not set"},
    {"spurious-PE", "the precision (inexact) flag PE set where it must not be"},
    {"spurious-flag", "ZE, OE, UE or ES set, which none of these operations sets here"},
    {"C1", "C1 wrong (on an inexact result it says whether it was rounded away from zero)"},
    {"stack-top", "TOP, the register stack's top, wrong after the operation"},
    {"stack-tags", "the tag word wrong after the operation"},
    {"stack-fault", "the stack-fault flag SF wrong"},
    {"stack-registers", "a register of the stack wrong: the value left on it or one below"},
    {"memory", "bytes around the destination written"},
    {"MXCSR", "MXCSR changed, or a result that depends on MXCSR's rounding, DAZ or FTZ"},
    {"precision-control", "a result that depends on the precision control"},
    {"stale-flags", "a result that depends on exception flags left set before the operation"},
    {"unmasked-stored", "with the exception unmasked, stored where nothing may be, or not the result"},
    {"unmasked-popped", "with the exception unmasked, TOP not as the exception leaves it"},
    {"unmasked-signal", "with the exception unmasked, no SIGFPE with its si_code at the next waiting instruction"},
    {"unmasked-register", "with the exception unmasked, ST(0) wrong in the state the handler sees"},
    {"unmasked-state", "with the exception unmasked, ES and B, FOP, FIP or FDP wrong in the state the handler sees"},
    {"crashed", "the group's probes ended the process (a signal where none may come, or an emulator's abort)"},
    {"hung", "the group's probes gave no result in time"},
};

}  // namespace

// The index is not checked, so the kind must be an enumerator below UnitKindCount.
std::string_view UnitKindName(TUnitKind kind) { return Kinds[static_cast<std::size_t>(kind)].name; }
std::string_view UnitKindDescription(TUnitKind kind) { return Kinds[static_cast<std::size_t>(kind)].description; }

// The match is exact and case-sensitive: "MXCSR" gives row 15, "mxcsr" gives nullopt.
std::optional<TUnitKind> UnitKindFromName(std::string_view name) {
  for (std::size_t k = 0; k < UnitKindCount; ++k)
    if (name == Kinds[k].name) return static_cast<TUnitKind>(k);
  return std::nullopt;
}
