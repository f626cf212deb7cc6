// Test-only candidates (test_candidates.S).
#pragma once

#include <cstdint>

extern "C" {
// Always truncate (FISTTP), whatever the rounding control.
std::int64_t TruncatingExtended(long double value);
std::int64_t TruncatingDouble(double value);
std::int64_t TruncatingSingle(float value);
// Always round to nearest, ties to even, whatever the rounding control.
std::int64_t NearestExtended(long double value);
std::int64_t NearestDouble(double value);
std::int64_t NearestSingle(float value);
// Round like the reference while called with an empty x87 stack and an aligned rsp; otherwise
// return INT64_MAX.
std::int64_t CheckingExtended(long double value);
std::int64_t CheckingDouble(double value);
std::int64_t CheckingSingle(float value);
// Round like the reference; Delayed after a delay of 40 dependent decrements.
std::int64_t PlainDouble(double value);
std::int64_t DelayedDouble(double value);
// Rounds like the reference below 2^62 in magnitude, INT64_MAX from there on.
std::int64_t SaturatingDouble(double value);
// Rounds like the reference, but leaves its argument on the register stack when the low twelve
// bits of the Double are 0xABC.
std::int64_t LeavesValueAtMarkDouble(double value);
// The same for a Single whose low sixteen bits are 0xFABC.
std::int64_t LeavesValueAtMarkSingle(float value);
}
