#include "core/x87_store_model.h"

#include <algorithm>

#include "core/control_word.h"
#include "core/x87_integer_rounding.h"

// Every width is brought to one form, magnitude = significand * 2^-shift with a 64-bit
// significand whose bit 63 is set for every normal value, and rounded by one branch-light core
// (x87_integer_rounding.h, shared with the models of the other integer stores and FRNDINT).
// Integer arithmetic only, and written so that the compiler can use selections (cmov, setcc)
// instead of branches that random operands would mispredict; the rounding control, the same for
// a whole run, is the one choice left to branches.
//
// The precision control does not enter anywhere: it rounds the results of arithmetic, while FLD
// of a Single, Double or Extended is exact and FISTP rounds the register's full 64-bit significand
// under the rounding control alone (measured: the same result and flags under all three precision
// controls).
//
// What the store does, as measured on this processor (AMD EPYC) with the invalid exception masked,
// under all four rounding controls:
//  - out of range after rounding (below -2^63 or from 2^63 up), infinity, quiet or signalling NaN:
//    the integer indefinite 0x8000000000000000, invalid flag, no precision flag (2^63 - 0.5 under
//    rmUp or rmNearest is out of range; -(2^63 - 0.5) gives -2^63 with the precision flag);
//  - -2^63 itself: stored exactly, no flag;
//  - Extended pseudo-NaN and pseudo-infinity (exponent 0x7FFF, integer bit clear) and unnormal
//    (exponent 1 to 0x7FFE, integer bit clear, the unnormal zero included): rejected as invalid
//    operands, so the integer indefinite with the invalid flag and no precision flag, whatever
//    the value the bits would denote;
//  - Extended denormal (exponent 0, integer bit clear, significand not 0) and pseudo-denormal
//    (exponent 0, integer bit set): taken as the tiny nonzero values they denote (significand *
//    2^-16445, below 2^-16381), so 0 with the precision flag, or -1 under rmDown for a negative
//    one and 1 under rmUp for a positive one; never invalid. Single and Double subnormals behave
//    the same way.
//  - zero of either sign: 0, no flag.

namespace {

using x87_rounding::Half;
constexpr std::int64_t IntegerIndefinite = INT64_MIN;

// The FISTP m64 outcome of (-1)^negative * significand * 2^-shift (x87_integer_rounding.h).
inline TStoreOutcome RoundScaled(bool negative, std::uint64_t significand, int shift, bool rejected,
                                 unsigned rounding) {
  const auto store = x87_rounding::RoundScaled<64>(negative, significand, shift, rejected, rounding);
  return {store.result, store.invalid, store.inexact};
}

inline TStoreOutcome SingleOutcome(std::uint32_t bits, unsigned rounding) {
  const unsigned exponent = (bits >> 23) & 0xFF;
  const std::uint32_t fraction = bits & 0x7FFFFF;
  // Value = (integer bit . fraction) * 2^(max(exponent, 1) - 150); the 24-bit significand moves to
  // the top of 64 bits.
  const std::uint64_t significand = static_cast<std::uint64_t>(fraction | (unsigned{exponent != 0} << 23)) << 40;
  const int shift = 190 - static_cast<int>(exponent + unsigned{exponent == 0});
  return RoundScaled((bits >> 31) != 0, significand, shift, exponent == 0xFF, rounding);
}

}  // namespace

TStoreOutcome ModelStoreSingle(std::uint32_t bits, unsigned rounding) { return SingleOutcome(bits, rounding); }

namespace {

// The first i below count for which mismatch(i) holds, or count. Blocks of 64 are scanned without
// an early exit, so the loop has no data-dependent branch; a block with a mismatch is scanned
// again for its index.
template <typename Mismatch>
std::uint64_t FirstMismatch(std::uint64_t count, Mismatch mismatch) {
  constexpr std::uint64_t Block = 64;
  for (std::uint64_t from = 0; from < count; from += Block) {
    const std::uint64_t to = std::min(count, from + Block);
    bool any = false;
    for (std::uint64_t i = from; i < to; ++i) any |= mismatch(i);
    if (!any) continue;
    for (std::uint64_t i = from; i < to; ++i)
      if (mismatch(i)) return i;
  }
  return count;
}

// Patterns of one sign and one exponent below 2^23 in magnitude: significand m0 + i * step times
// 2^-shift, shift clamped to 1..25 (from 25 on the value is below one half: the integer part is 0
// and the remainder, m itself, is below the half 2^24). Always in range; the same rounding as
// RoundScaled with the rounding control fixed.
template <unsigned Rounding>
std::uint64_t FirstFractionalMismatch(bool negative, std::uint64_t m0, std::uint64_t step, unsigned shift,
                                      const std::int64_t* results, const std::uint16_t* statusWords,
                                      std::uint64_t count) {
  const std::uint64_t mask = (std::uint64_t{1} << shift) - 1;
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  const std::uint64_t signMask = std::uint64_t{0} - static_cast<std::uint64_t>(negative);
  return FirstMismatch(count, [&](std::uint64_t i) {
    const std::uint64_t m = m0 + i * step;
    const std::uint64_t integer = m >> shift;
    const std::uint64_t remainder = m & mask;
    bool up = false;
    if constexpr (Rounding == rmNearest) up = (remainder > half) | ((remainder == half) & ((integer & 1) != 0));
    if constexpr (Rounding == rmDown) up = (remainder != 0) & negative;
    if constexpr (Rounding == rmUp) up = (remainder != 0) & !negative;
    const std::uint64_t magnitude = integer + static_cast<std::uint64_t>(up);
    const auto expected = static_cast<std::int64_t>((magnitude ^ signMask) - signMask);
    return (results[i] != expected) | (statusWords != nullptr && (statusWords[i] & 1) != 0);
  });
}

}  // namespace

std::uint64_t FirstSingleModelMismatch(std::uint64_t first, std::uint64_t stride, const std::int64_t* results,
                                       const std::uint16_t* statusWords, std::uint64_t count, unsigned rounding) {
  const auto invalidAt = [statusWords](std::uint64_t i) { return statusWords != nullptr && (statusWords[i] & 1) != 0; };
  const std::uint64_t last = first + (count - 1) * stride;
  if (count != 0 && (first >> 23) == (last >> 23)) {
    // One sign and one exponent: the fraction field grows by `stride` from pattern to pattern.
    const bool negative = (first >> 31) != 0;
    const auto exponent = static_cast<unsigned>((first >> 23) & 0xFF);
    const std::uint64_t m0 = (first & 0x7FFFFF) | (exponent != 0 ? 0x800000u : 0u);
    const unsigned scale = std::max(exponent, 1u);
    if (exponent >= 191) {
      // At least 2^64, infinity or NaN: the indefinite with the invalid flag throughout.
      return FirstMismatch(count, [&](std::uint64_t i) { return (results[i] != IntegerIndefinite) | !invalidAt(i); });
    }
    if (scale >= 150 && scale <= 189) {
      // Integers below 2^63: exact, m << (exponent - 150).
      const unsigned left = scale - 150;
      const std::uint64_t signMask = std::uint64_t{0} - static_cast<std::uint64_t>(negative);
      return FirstMismatch(count, [&](std::uint64_t i) {
        const std::uint64_t magnitude = (m0 + i * stride) << left;
        return (results[i] != static_cast<std::int64_t>((magnitude ^ signMask) - signMask)) | invalidAt(i);
      });
    }
    if (scale < 150) {
      const unsigned shift = std::min(150 - scale, 25u);
      switch (rounding & 3) {
        case rmNearest:
          return FirstFractionalMismatch<rmNearest>(negative, m0, stride, shift, results, statusWords, count);
        case rmDown:
          return FirstFractionalMismatch<rmDown>(negative, m0, stride, shift, results, statusWords, count);
        case rmUp:
          return FirstFractionalMismatch<rmUp>(negative, m0, stride, shift, results, statusWords, count);
        default:
          return FirstFractionalMismatch<rmTruncate>(negative, m0, stride, shift, results, statusWords, count);
      }
    }
  }
  // Runs across exponents, and the exponent of 2^63 (where -2^63 alone is in range).
  return FirstMismatch(count, [&](std::uint64_t i) {
    const TStoreOutcome outcome = SingleOutcome(static_cast<std::uint32_t>(first + i * stride), rounding);
    return (outcome.result != results[i]) | (outcome.invalid != invalidAt(i));
  });
}

TStoreOutcome ModelStoreDouble(std::uint64_t bits, unsigned rounding) {
  const auto exponent = static_cast<unsigned>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t significand = (fraction | (std::uint64_t{exponent != 0} << 52)) << 11;
  const int shift = 1086 - static_cast<int>(exponent + unsigned{exponent == 0});
  return RoundScaled((bits >> 63) != 0, significand, shift, exponent == 0x7FF, rounding);
}

TStoreOutcome ModelStoreExtended(TExtendedBits bits, unsigned rounding) {
  const unsigned exponent = bits.signExponent & 0x7FFF;
  const bool integerBit = (bits.significand >> 63) != 0;
  // Infinity, NaN, pseudo-infinity, pseudo-NaN (exponent 0x7FFF) and unnormals (exponent above 0
  // with the integer bit clear) are refused; exponent 0 is a zero, a denormal or a pseudo-denormal,
  // all taken at the value they denote.
  const bool rejected = (exponent == 0x7FFF) | ((exponent != 0) & !integerBit);
  const int shift = 16446 - static_cast<int>(exponent + unsigned{exponent == 0});
  return RoundScaled((bits.signExponent >> 15) != 0, bits.significand, shift, rejected, rounding);
}
