// TestFloat's names for what a case file holds: the functions (f64_to_i64, ...) and the rounding
// modes (near_even, min, max, minMag), beside this program's own names of the rounding controls.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/width.h"

// "extF80_to_i64", "f64_to_i64" or "f32_to_i64": the conversion a candidate of `width` performs.
std::string_view TestFloatFunctionName(TSweepWidth width);

// The width of a function TestFloat names; for a name of another conversion (to an unsigned or
// a 32-bit integer, from float16 or float128, or no conversion at all), TWorkbenchError saying
// why its results are not this program's.
TSweepWidth WidthOfTestFloatFunction(std::string_view name);

// The rounding control's name ("nearest", "down", "up", "truncate") for its own name or
// TestFloat's (near_even, min, max, minMag, as in its options -rnear_even ...); none for any
// other name.
std::optional<std::string> RoundingControlName(std::string_view name);
