#include "harness/unit/unit_kinds.h"

namespace {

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
    {"stack", "the register stack: TOP, the tag word, SF, the other registers or the value left on it"},
    {"memory", "bytes around the destination written"},
    {"MXCSR", "MXCSR changed, or a result that depends on MXCSR's rounding, DAZ or FTZ"},
    {"precision-control", "a result that depends on the precision control"},
    {"stale-flags", "a result that depends on exception flags left set before the operation"},
    {"unmasked-stored", "with the invalid-operation exception unmasked, something was stored"},
    {"unmasked-popped", "with the invalid-operation exception unmasked, the register stack was popped"},
    {"unmasked-signal",
     "with the invalid-operation exception unmasked, no SIGFPE with FPE_FLTINV at the next waiting instruction"},
};

}  // namespace

std::string_view UnitKindName(TUnitKind kind) { return Kinds[static_cast<std::size_t>(kind)].name; }
std::string_view UnitKindDescription(TUnitKind kind) { return Kinds[static_cast<std::size_t>(kind)].description; }

std::optional<TUnitKind> UnitKindFromName(std::string_view name) {
  for (std::size_t k = 0; k < UnitKindCount; ++k)
    if (name == Kinds[k].name) return static_cast<TUnitKind>(k);
  return std::nullopt;
}
