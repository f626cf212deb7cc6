/*
 * Turns the text of a probe operand into the bit pattern of a Single, Double or Extended.
 * ReadProbeOperand tries the forms in order: a 0x prefix goes to BitsOperand, then the words for
 * infinity and NaN to SpecialOperand, and the rest to DecimalOperand as a number. A Single or
 * Double lies wholly in bits; an Extended puts its significand there and its sign and exponent in
 * signExponent.
 */
#include "harness/probe/probe_operand.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/text_conversion.h"
#include "harness/cases/case_line.h"

namespace {

std::string WithArticle(TSweepWidth width) {
  return (width == TSweepWidth::Extended ? "an " : "a ") + WidthTitle(width);
}

// The text must already be known to start with 0x or 0X, as two characters are cut off unseen. The
// digit count names the width, so 16 digits are refused where a Single is asked for.
TCaseOperand BitsOperand(std::string_view text, std::optional<TSweepWidth> width) {
  const std::string_view digits = text.substr(2);
  TSweepWidth named;
  TCaseOperand operand;
  // Only hex digits pass: no sign, no second prefix.
  if (!ReadOperandHex(digits, named, operand))
    throw TWorkbenchError("'" + std::string(text) +
                          "' is not a bit pattern: 0x and 8, 16 or 20 hex digits (a Single, a Double, an Extended)");
  if (width && *width != named)
    throw TWorkbenchError("'" + std::string(text) + "' has " + std::to_string(digits.size()) +
                          " hex digits, the bits of " + WithArticle(named) + ", not of " + WithArticle(*width));
  return operand;
}

// infinity, quiet or signalling NaN at the width, positive.
std::optional<TCaseOperand> SpecialOperand(std::string_view word, TSweepWidth width) {
  // The values index the fraction tables below, so the two orders must agree.
  enum { Infinity, Quiet, Signalling } kind;
  if (word == "inf")
    kind = Infinity;
  else if (word == "nan")
    kind = Quiet;
  else if (word == "snan")
    kind = Signalling;
  else
    return std::nullopt;
  switch (width) {
    case TSweepWidth::Extended: {
      // The integer bit is set in each: without it they are pseudo-infinity and pseudo-NaN.
      constexpr std::uint64_t fraction[] = {0, 0x4000000000000000, 0x2000000000000000};
      return TCaseOperand{0x8000000000000000 | fraction[kind], 0x7FFF};
    }
    case TSweepWidth::Double: {
      // A signalling NaN needs a fraction bit of its own, since a zero fraction would mean
      // infinity: nan gives 0x7FF8000000000000 and snan 0x7FF4000000000000.
      constexpr std::uint64_t fraction[] = {0, 0x0008000000000000, 0x0004000000000000};
      return TCaseOperand{0x7FF0000000000000 | fraction[kind], 0};
    }
    case TSweepWidth::Single:
      break;
  }
  constexpr std::uint64_t fraction[] = {0, 0x00400000, 0x00200000};
  return TCaseOperand{0x7F800000 | fraction[kind], 0};
}

// Sets the sign bit in the integer image, so no floating-point operation can quiet a signalling
// NaN. An Extended's 0x7FFF becomes 0xFFFF, a Single's 0x7F800000 becomes 0xFF800000.
TCaseOperand Negated(TCaseOperand operand, TSweepWidth width) {
  switch (width) {
    case TSweepWidth::Extended:
      operand.signExponent |= 0x8000;
      break;
    case TSweepWidth::Double:
      operand.bits |= 0x8000000000000000;
      break;
    case TSweepWidth::Single:
      operand.bits |= 0x80000000;
      break;
  }
  return operand;
}

TCaseOperand DecimalOperand(std::string_view text, TSweepWidth width, std::string_view decimalSeparator) {
  switch (width) {
    case TSweepWidth::Extended: {
      const long double value = TextToExtended(text, decimalSeparator);
      unsigned char image[sizeof value] = {};
      // The x87 format uses ten bytes: eight of significand, then two of sign and exponent. What
      // sizeof counts beyond them is padding and is not copied to the operand.
      std::memcpy(image, &value, sizeof value);
      TCaseOperand operand;
      std::memcpy(&operand.bits, image, 8);
      std::memcpy(&operand.signExponent, image + 8, 2);
      return operand;
    }
    case TSweepWidth::Double:
      return {TextToDoubleBits(text, decimalSeparator), 0};
    case TSweepWidth::Single:
      break;
  }
  return {TextToSingleBits(text, decimalSeparator), 0};
}

}  // namespace

TProbeOperand ReadProbeOperand(std::string_view text, std::optional<TSweepWidth> width, TSweepWidth otherwise,
                               std::string_view decimalSeparator) {
  if (text.starts_with("0x") || text.starts_with("0X")) {
    const TCaseOperand operand = BitsOperand(text, width);
    // The digit count can be dereferenced as a width because BitsOperand has already thrown for
    // digits that name none.
    return {width.value_or(*WidthOfOperandDigits(text.size() - 2)), operand};
  }
  const TSweepWidth at = width.value_or(otherwise);
  std::string_view word = text;
  const bool negative = word.starts_with('-');
  // The sign is removed only to recognise the words; DecimalOperand gets the whole text, so "-1.5"
  // keeps its sign. For "-inf" at Double the result is 0xFFF0000000000000.
  if (negative || word.starts_with('+')) word.remove_prefix(1);
  if (const std::optional<TCaseOperand> special = SpecialOperand(word, at))
    return {at, negative ? Negated(*special, at) : *special};
  return {at, DecimalOperand(text, at, decimalSeparator)};
}
