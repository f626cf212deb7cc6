// Random cases, reproducible from a seed: case i of a seed is the same whatever else is drawn, so
// a run can be cut into shards and spread over threads and machines.
#pragma once

#include <cstdint>

#include "harness/cases/case_operand.h"

// Even-numbered draws (by a bit of the hash) are uniform bit patterns of the width (for Extended
// all 80 bits, so unsupported encodings among them). The others are built as TestFloat builds its
// cases: a random sign, an exponent weighted towards the range where a 64-bit integer result is
// decided (magnitudes from 2^-2 to 2^66, three draws in four), otherwise any exponent, the extremes
// more often; and a significand made of long runs of ones and zeros.
TCaseOperand RandomCase(TSweepWidth width, std::uint64_t seed, std::uint64_t index);
