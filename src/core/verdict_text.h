// The words of a verdict, the same in the window, on the command line and in every JSON record.
#pragma once

#include <string>
#include <string_view>

// "Passed" or "Failed", the value of a validation's report line.
constexpr std::string_view VerdictText(bool passed) { return passed ? "Passed" : "Failed"; }

// The verdict of a line of a run that also checks the unit (a case run, an exhaustive run, their
// merge): never "Passed" when the run found the x87 unit at fault, where no verdict can be trusted.
inline constexpr std::string_view UntrustedVerdict = "not trusted: the x87 unit is at fault";
constexpr std::string_view RunVerdictText(bool passed, bool unitFault) {
  return passed && unitFault ? UntrustedVerdict : VerdictText(passed);
}

// How a run says that the reference (the x87 unit itself) disagreed with the store model, so
// that nobody trusts its other verdicts.
inline constexpr std::string_view UnitFaultWords =
    "the x87 unit on this machine does not round as the architecture defines";

// The warning of a run in which the unit disagreed with the store model.
inline std::string UnitFaultWarning() {
  return std::string(UnitFaultWords) +
         " (the reference disagreed with the store model): no verdict of this run can be trusted";
}
