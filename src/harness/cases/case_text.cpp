/*
 * Words operands, counts and outcomes for reports. Single and Double operands are reinterpreted
 * bit for bit and go straight to ShortestText. An Extended operand is first sorted by its exponent
 * and integer bit, and becomes a long double only when none of the special names fits.
 */
#include "harness/cases/case_text.h"

#include <bit>

#include "core/shortest_text.h"

std::string OperandText(TSweepWidth width, const TCaseOperand& operand) {
  switch (width) {
    case TSweepWidth::Double:
      return ShortestText(std::bit_cast<double>(operand.bits));
    case TSweepWidth::Single:
      return ShortestText(std::bit_cast<float>(static_cast<std::uint32_t>(operand.bits)));
    case TSweepWidth::Extended:
      break;
  }
  const bool negative = (operand.signExponent & 0x8000) != 0;
  const unsigned exponent = operand.signExponent & 0x7FFF;
  const bool integerBit = (operand.bits >> 63) != 0;
  // With the integer bit masked off, zero here tells infinity from NaN: under exponent 0x7FFF,
  // bits 0x8000000000000000 give "inf" and 0xC000000000000000 give "nan".
  const std::uint64_t fraction = operand.bits & ~(std::uint64_t{1} << 63);
  const std::string sign = negative ? "-" : "";
  // Named from the bits: a supported value is only ever read as a long double below.
  if (exponent == 0x7FFF) {
    if (!integerBit) return sign + (fraction == 0 ? "pseudo-infinity" : "pseudo-NaN");
    return sign + (fraction == 0 ? "inf" : "nan");
  }
  // Exponent 0 without the integer bit is zero or a denormal, which passes both tests and is
  // printed as a number.
  if (exponent != 0 && !integerBit) return sign + "unnormal";
  if (exponent == 0 && integerBit) return sign + "pseudo-denormal";
  return ShortestText(LongDoubleOf(ExtendedBitsOf(operand)));
}

std::string CountText(std::uint64_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

std::string OutcomeFlagsText(const TStoreOutcome& outcome, bool withInexact) {
  std::string text = outcome.invalid ? "invalid flag raised" : "invalid flag clear";
  if (withInexact) text += outcome.inexact ? ", precision flag raised" : ", precision flag clear";
  return text;
}
