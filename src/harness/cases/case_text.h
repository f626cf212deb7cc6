// The texts of a case operand and of a store outcome, for the reports of case runs and case files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/x87_store_model.h"
#include "harness/cases/case_line.h"
#include "harness/cases/case_operand.h"

// The shortest decimal text that reads back to the value at its width; for the Extended encodings
// the x87 does not support, their name ("pseudo-NaN", "pseudo-infinity", "unnormal"), and
// "pseudo-denormal" for that one. NaNs read "nan" or "-nan", infinities "inf" or "-inf".
std::string OperandText(TSweepWidth width, const TCaseOperand& operand);

// "1 case", "2 cases": a count with its noun, singular for one.
std::string CountText(std::uint64_t count, std::string_view noun);

// "invalid flag raised" or "invalid flag clear", with ", precision flag raised/clear" added when
// `withInexact`.
std::string OutcomeFlagsText(const TStoreOutcome& outcome, bool withInexact);
