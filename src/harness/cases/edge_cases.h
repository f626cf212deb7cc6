// The edge cases of a width: the values where a conversion to a 64-bit integer is decided.
#pragma once

#include <vector>

#include "harness/cases/case_operand.h"

// Both signs of: zero; the smallest and largest subnormal; the smallest normal; 2^k and its two
// neighbours for k from -2 to 66; n + 0.5 and its two neighbours at every exponent where
// half-integers exist (for the smallest two and largest two n of each); the largest finite value;
// infinity; quiet and signalling NaNs with several payloads. Extended adds denormals,
// pseudo-denormals, unnormals (the unnormal zero among them), pseudo-infinities and pseudo-NaNs.
// In that order, each value once.
std::vector<TCaseOperand> EdgeCases(TSweepWidth width);
