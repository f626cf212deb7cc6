/*
 * Makes the operands the unit check feeds to each x87 operation and models what loading them
 * gives. For integer and BCD loads an operand is the memory image itself, an integer in the low
 * bits of `bits` or ten BCD bytes laid out as an Extended, and the width asked for plays no part;
 * for the other operations it is a floating-point value of that width. The generators and
 * ModelLoad must agree on this layout. A last function rounds an operand to the precision set in a
 * control word. Nothing here keeps state between calls.
 */
#include "harness/unit/unit_cases.h"

#include <algorithm>

#include "core/control_word.h"
#include "harness/cases/edge_cases.h"
#include "harness/cases/random_cases.h"

namespace {

// Anything but the two narrower FILDs gives 64, so callers must deal with FBLD first.
unsigned IntegerBits(TX87Operation operation) {
  return operation == TX87Operation::Fild16 ? 16 : operation == TX87Operation::Fild32 ? 32 : 64;
}

// n as packed BCD (n below 10^18), negative for a set sign byte.
TCaseOperand Bcd(std::uint64_t n, bool negative) {
  std::uint64_t low = 0;
  // Takes the low 16 digits and leaves the top two in n: 123456789012345678 gives
  // 0x3456789012345678 here and 12 for the next line, which packs it as 0x12, or 0x8012 when
  // negative.
  for (unsigned nibble = 0; nibble < 16; ++nibble, n /= 10) low |= (n % 10) << (4 * nibble);
  return {low, static_cast<std::uint16_t>((n % 10) | ((n / 10 % 10) << 4) | (negative ? 0x8000 : 0))};
}

// FILD's: 0, +-1, the width's extremes, 2^k and its neighbours (2^24 + 1 and 2^53 + 1 are the
// first integers a Single or a Double cannot hold: a unit that rounds the load shows there).
// FBLD's: both zeros, every digit count (10^k - 1, 10^k) with both signs, the largest value.
std::vector<TCaseOperand> IntegerLoadEdgeCases(TX87Operation operation) {
  std::vector<TCaseOperand> cases;
  const auto add = [&](TCaseOperand operand) {
    // The lists overlap (3 is both a small integer and 2^2 - 1), so repeats are dropped and the
    // first place is kept.
    if (std::ranges::find(cases, operand) == cases.end()) cases.push_back(operand);
  };
  if (operation == TX87Operation::Fbld) {
    for (const bool negative : {false, true}) {
      add(Bcd(0, negative));
      for (std::uint64_t p = 10; p <= 1000000000000000000; p *= 10) {
        add(Bcd(p - 1, negative));
        // 10^18 has 19 digits, one more than the format holds, so at the last power only 10^18 - 1
        // is added.
        if (p < 1000000000000000000) add(Bcd(p, negative));
      }
      add(Bcd(123456789012345678, negative));
    }
    return cases;
  }
  const unsigned bits = IntegerBits(operation);
  const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
  // Negative integers are cut to the operation's width in two's complement: -1 is FFFF for a
  // 16-bit load.
  const auto integer = [&](std::int64_t n) { add({static_cast<std::uint64_t>(n) & mask, 0}); };
  for (std::int64_t n : {0, 1, -1, 2, -2, 3, -3}) integer(n);
  for (unsigned k = 2; k < bits; ++k) {
    const std::int64_t p = static_cast<std::int64_t>(std::uint64_t{1} << k);
    for (std::int64_t n : {p - 1, p, p + 1}) {
      integer(n);
      integer(-n);
    }
  }
  integer(static_cast<std::int64_t>(mask >> 1));       // the largest
  // The one is subtracted after negating, as 2^63 itself does not fit in a signed 64-bit integer.
  // For 16 bits this is -32767 - 1.
  integer(-static_cast<std::int64_t>(mask >> 1) - 1);  // the smallest
  return cases;
}

}  // namespace

// Integer loads take their bits from a random Extended. For FBLD the remainder by 10^18 keeps the
// number within 18 digits, and the sign comes from the Extended's sign bit.
TCaseOperand UnitRandomCase(TX87Operation operation, TSweepWidth width, std::uint64_t seed, std::uint64_t n) {
  const TCaseOperand random = RandomCase(TSweepWidth::Extended, seed, n);
  if (!LoadsInteger(operation)) return RandomCase(width, seed, n);
  if (operation == TX87Operation::Fbld)
    return Bcd(random.bits % 1000000000000000000, (random.signExponent & 0x8000) != 0);
  const unsigned bits = IntegerBits(operation);
  return {bits == 64 ? random.bits : random.bits & ((std::uint64_t{1} << bits) - 1), 0};
}

std::vector<TCaseOperand> UnitEdgeCases(TX87Operation operation, TSweepWidth width) {
  if (LoadsInteger(operation)) return IntegerLoadEdgeCases(operation);
  std::vector<TCaseOperand> cases = EdgeCases(width);
  const unsigned bits = StoreBits(operation);
  if (StoresBcd(operation)) {
    // Every digit count: 10^k - 1, 10^k - 0.5, 10^k and 10^k + 0.5 (in halves), up to the largest
    // 18-digit value and one past it.
    std::vector<std::int64_t> powers;
    for (std::int64_t p = 10; p <= 1000000000000000000; p *= 10)
      powers.insert(powers.end(), {2 * p - 2, 2 * p - 1, 2 * p, 2 * p + 1});
    for (const TCaseOperand& operand : EdgeCasesNear(width, powers))
      if (std::ranges::find(cases, operand) == cases.end()) cases.push_back(operand);
    return cases;
  }
  // Only the 16-bit and 32-bit stores get further cases around their limit.
  if (bits != 16 && bits != 32) return cases;
  // The values are in halves: for 16 bits, 65536 stands for 32768, and the five cases run from
  // 32767 to 32769 in steps of 0.5, on both sides of where the range ends.
  const std::int64_t range = std::int64_t{1} << bits;  // twice 2^(n-1)
  for (const TCaseOperand& operand : EdgeCasesNear(width, {range - 2, range - 1, range, range + 1, range + 2}))
    if (std::ranges::find(cases, operand) == cases.end()) cases.push_back(operand);
  return cases;
}

// The casts give the low bits their sign back: FFFF loads as -1 for a 16-bit FILD. Integer and BCD
// loads return before the width is looked at.
TLoadOutcome ModelLoad(TX87Operation operation, TSweepWidth width, const TCaseOperand& operand) {
  switch (operation) {
    case TX87Operation::Fild16:
      return ModelLoadInteger(static_cast<std::int16_t>(operand.bits));
    case TX87Operation::Fild32:
      return ModelLoadInteger(static_cast<std::int32_t>(operand.bits));
    case TX87Operation::Fild64:
      return ModelLoadInteger(static_cast<std::int64_t>(operand.bits));
    case TX87Operation::Fbld:
      return ModelLoadBcd(ExtendedBitsOf(operand));
    default:
      break;
  }
  switch (width) {
    case TSweepWidth::Extended:
      return ModelLoadExtended(ExtendedBitsOf(operand));
    case TSweepWidth::Double:
      return ModelLoadDouble(operand.bits);
    case TSweepWidth::Single:
      break;
  }
  return ModelLoadSingle(static_cast<std::uint32_t>(operand.bits));
}

namespace {

// Whether dropping the low `dropped` bits of a magnitude `kept | lost` rounds it up under `rounding`.
bool RoundsUp(std::uint64_t magnitude, unsigned dropped, bool negative, unsigned rounding) {
  // `dropped` must be from 1 to 63 for these shifts to hold; the callers pass 29, 40 or 11.
  const std::uint64_t lost = magnitude & ((std::uint64_t{1} << dropped) - 1);
  const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
  switch (rounding) {
    case rmNearest:
      // A tie goes to the even neighbour: up only if the lowest bit kept is 1.
      return lost > half || (lost == half && ((magnitude >> dropped) & 1));
    case rmDown:
      return negative && lost != 0;
    case rmUp:
      return !negative && lost != 0;
    default:
      return false;
  }
}

}  // namespace

// Rounds the operand to the control word's precision under its rounding, keeping the format of its
// width. A Single, or an operand no wider than the precision, comes back unchanged.
TCaseOperand UnitOperandRoundedByPrecision(TSweepWidth width, const TCaseOperand& operand, std::uint16_t controlWord) {
  const unsigned precision = (controlWord >> 8) & 3, rounding = (controlWord >> 10) & 3;
  const unsigned bits = precision == pcSingle ? 24 : precision == pcDouble ? 53 : 64;
  if (width == TSweepWidth::Double && bits < 53) {
    const std::uint64_t exponent = (operand.bits >> 52) & 0x7FF;
    // Zeros, denormals, infinities and NaNs are left as they are.
    if (exponent == 0 || exponent == 0x7FF) return operand;
    const unsigned dropped = 53 - bits;
    const bool negative = operand.bits >> 63;
    // The carry of a rounding up runs into the exponent, as the next binade's first value.
    std::uint64_t rounded = operand.bits & ~((std::uint64_t{1} << dropped) - 1);
    // With 24 bits to nearest, 3FFFFFFFFFFFFFFF, just below 2, is cut to 3FFFFFFFE0000000, and
    // adding 20000000 carries into the exponent: 4000000000000000, which is 2.
    if (RoundsUp(operand.bits, dropped, negative, rounding)) rounded += std::uint64_t{1} << dropped;
    // A value that would round up to infinity is returned unrounded.
    if (((rounded >> 52) & 0x7FF) == 0x7FF) return operand;
    return {rounded, operand.signExponent};
  }
  if (width == TSweepWidth::Extended && bits < 64) {
    const unsigned exponent = operand.signExponent & 0x7FFF;
    // An Extended stores its leading bit, and one with that bit clear is not normalized, so it is
    // left alone too.
    if (exponent == 0 || exponent == 0x7FFF || !(operand.bits >> 63)) return operand;
    const unsigned dropped = 64 - bits;
    const bool negative = operand.signExponent >> 15;
    std::uint64_t significand = operand.bits & ~((std::uint64_t{1} << dropped) - 1);
    unsigned roundedExponent = exponent;
    if (RoundsUp(operand.bits, dropped, negative, rounding)) {
      significand += std::uint64_t{1} << dropped;
      // The leading bit is explicit, so a carry out of the top does not reach the exponent but
      // wraps the significand to 0. FFFFFFFFFFFFFFFF at 24 bits does this and becomes
      // 8000000000000000 with the exponent one higher.
      if (significand == 0) {  // 2^64: the next binade
        significand = std::uint64_t{1} << 63;
        ++roundedExponent;
      }
    }
    if (roundedExponent == 0x7FFF) return operand;
    return {significand, static_cast<std::uint16_t>((operand.signExponent & 0x8000) | roundedExponent)};
  }
  return operand;
}
