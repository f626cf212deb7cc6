// The cases of the unit check for one operation on operands of one width.
#pragma once

#include <vector>

#include "core/x87_operation_model.h"
#include "harness/cases/case_operand.h"

// The edge cases of the width (edge_cases.h: zeros, subnormals, powers of two with neighbours,
// 2^15, 2^31 and 2^63 among them, ties, the largest value, infinities, NaNs of both kinds and for
// Extended every unsupported encoding), and for a 16- or 32-bit store the values where its range
// is decided under each rounding: +-(2^(n-1) - 1), +-(2^(n-1) - 0.5), +-2^(n-1), +-(2^(n-1) + 0.5)
// and +-(2^(n-1) + 1) with their neighbours; for FBSTP the values near 10^k - 1 and 10^k for every
// digit count up to 10^18, one past the largest 18-digit value. Each value once.
// FILD and FBLD have cases of their own (integers, packed BCD), whatever the width.
std::vector<TCaseOperand> UnitEdgeCases(TX87Operation operation, TSweepWidth width);

// The n-th random case of the seed: RandomCase of the width (random_cases.h), or for FILD an
// integer of its width and for FBLD 18 random decimal digits and a sign.
TCaseOperand UnitRandomCase(TX87Operation operation, TSweepWidth width, std::uint64_t seed, std::uint64_t n);

// The load's model for an operand of the width: FLD's, or FILD's and FBLD's for those.
TLoadOutcome ModelLoad(TX87Operation operation, TSweepWidth width, const TCaseOperand& operand);

// What FLD of the operand gives on a unit whose load applies the precision control of
// `controlWord` (as qemu-user 7.2's FLD m64 does): a normal Double or Extended with its significand
// rounded to the precision's bits under the word's rounding, returned as an operand of the same
// width, which an exact load then gives as is. Zeros, subnormals, infinities, NaNs, the unsupported
// encodings and a value that would round beyond the width's range are given unchanged. The fault
// the tests of the load group inject (TUnitSettings::injectedRoundingLoad).
TCaseOperand UnitOperandRoundedByPrecision(TSweepWidth width, const TCaseOperand& operand, std::uint16_t controlWord);
