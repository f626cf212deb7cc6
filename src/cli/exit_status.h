// The exit statuses of roundbench-cli and roundbench-unit (one list for both programs).
#pragma once

inline constexpr int ExitPassed = 0;
inline constexpr int ExitValidationFailed = 1;
// Unusable arguments or input, an output that cannot be written, a routine that misbehaved.
inline constexpr int ExitUnusable = 2;
// The x87 unit itself disagreed with the exact model of its integer store (a case or exhaustive
// run, their merge, or the unit check).
inline constexpr int ExitUnitFault = 3;
