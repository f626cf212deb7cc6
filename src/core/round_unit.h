// The rounding candidates and the reference rounding (round_unit.S).
#pragma once

#include <cstdint>

extern "C" {

using TRoundExtendedFunction = std::int64_t (*)(long double);
using TRoundDoubleFunction = std::int64_t (*)(double);
using TRoundSingleFunction = std::int64_t (*)(float);

std::int64_t RoundExtendedTern2(long double value);
std::int64_t RoundExtendedTern4(long double value);
std::int64_t RoundExtendedIbis(long double value);
std::int64_t RoundDoubleTern2(double value);
std::int64_t RoundDoubleIbis(double value);
std::int64_t RoundSingleTern2(float value);
std::int64_t RoundSingleIbis(float value);

// Value in st(0), result in rax: a convention of its own, so it is declared for its address
// only and called from assembly. C++ code calls one of the three entry points below.
void ReferenceRound();
// One past ReferenceRound's last instruction (for the fault handler).
extern const char ReferenceRoundEnd[];

// System V entry points that load the value at its width and call ReferenceRound.
std::int64_t ReferenceRoundExtended(long double value);
std::int64_t ReferenceRoundDouble(double value);
std::int64_t ReferenceRoundSingle(float value);

}  // extern "C"
