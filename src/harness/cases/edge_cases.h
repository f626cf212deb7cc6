// The edge cases of a width: the values where a conversion to a 64-bit integer is decided.
#pragma once

#include <cstdint>
#include <vector>

#include "harness/cases/case_operand.h"

// Both signs of: zero; the smallest and largest subnormal; the smallest normal; 2^k and its two
// neighbours for k from -2 to 66; n + 0.5 and its two neighbours at every exponent where
// half-integers exist (for the smallest two and largest two n of each); the largest finite value;
// infinity; quiet and signalling NaNs with several payloads. Extended adds denormals,
// pseudo-denormals, unnormals (the unnormal zero among them), pseudo-infinities and pseudo-NaNs.
// In that order, each value once.
std::vector<TCaseOperand> EdgeCases(TSweepWidth width);

// Both signs of each value halves[i] / 2 with its two neighbours at the width (where the width
// cannot hold it exactly, the values on either side of it with theirs), in order, each once.
std::vector<TCaseOperand> EdgeCasesNear(TSweepWidth width, const std::vector<std::int64_t>& halves);
