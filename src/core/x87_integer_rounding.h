// The rounding core that every integer-store model and the FRNDINT model share: a magnitude
// significand * 2^-shift rounded to an integer under the rounding control, with integer
// arithmetic only. Internal to the models (x87_store_model.cpp, x87_operation_model.cpp).
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/control_word.h"

namespace x87_rounding {

inline constexpr std::uint64_t Half = std::uint64_t{1} << 63;

// (-1)^negative * significand * 2^-shift rounded to an integer magnitude, for shift >= 1 (the
// value is below 2^63, so the magnitude is at most 2^63 and fits). `up`: the rounding moved away
// from zero, which is what C1 reports on an inexact result.
struct TRoundedMagnitude {
  std::uint64_t magnitude;
  bool inexact;
  bool up;
};

inline TRoundedMagnitude RoundMagnitude(bool negative, std::uint64_t significand, int shift, unsigned rounding) {
  // Shifts are clamped to 1..64. Beyond 64 the value is below one half: the integer is 0 and the
  // fraction must only stay nonzero (when the significand is) and below one half, which halving
  // it with the dropped bit folded back in does.
  const auto clamped = static_cast<unsigned>(std::clamp(shift, 1, 64));
  const auto beyond = static_cast<unsigned>(shift > 64);
  const std::uint64_t integer = (significand >> 1) >> (clamped - 1);
  const std::uint64_t shifted = significand << ((64 - clamped) & 63);
  const std::uint64_t fraction = (shifted >> beyond) | (shifted & beyond);

  const bool inexact = fraction != 0;
  const bool nearestUp = (fraction > Half) | ((fraction == Half) & ((integer & 1) != 0));
  const bool directedUp = inexact & (negative == (rounding == rmDown));
  const bool up = rounding == rmNearest ? nearestUp : rounding == rmTruncate ? false : directedUp;
  // integer < 2^63, so this cannot wrap.
  return {integer + static_cast<std::uint64_t>(up), inexact, up};
}

// What an integer store of `Bits` bits (16, 32 or 64) leaves: the integer as a signed 64-bit
// value (the stored bits sign-extended; the integer indefinite is -2^(Bits-1)), IE, PE and C1.
struct TIntegerStore {
  std::int64_t result;
  bool invalid;
  bool inexact;
  bool c1;
};

// Rounds (-1)^negative * significand * 2^-shift to a `Bits`-bit integer under `rounding`.
// `rejected` marks an operand the store refuses whatever its value (infinity, NaN, unsupported
// encoding). Requires bit 63 of significand set whenever shift <= 0: such a value is at least
// 2^63, out of range but for -2^63 itself at 64 bits, whose result is the same bit pattern as
// the integer indefinite. The range is checked on the rounded value. Written for selections
// rather than branches: random operands would mispredict them.
template <unsigned Bits>
inline TIntegerStore RoundScaled(bool negative, std::uint64_t significand, int shift, bool rejected,
                                 unsigned rounding) {
  static_assert(Bits == 16 || Bits == 32 || Bits == 64);
  const bool large = shift <= 0;
  const bool minimum = Bits == 64 && (shift == 0) & negative & (significand == Half);
  const TRoundedMagnitude rounded = RoundMagnitude(negative, significand, shift, rounding);
  const std::uint64_t limit = (std::uint64_t{1} << (Bits - 1)) - 1 + static_cast<std::uint64_t>(negative);
  const bool outOfRange = (large & !minimum) | (!large & (rounded.magnitude > limit));
  const bool invalid = rejected | outOfRange;
  const std::uint64_t signMask = std::uint64_t{0} - static_cast<std::uint64_t>(negative);
  const std::uint64_t signedResult = (rounded.magnitude ^ signMask) - signMask;
  // The integer indefinite -2^(Bits-1) where the store is invalid, and for -2^63 (the same bits).
  const std::uint64_t indefiniteMask = std::uint64_t{0} - static_cast<std::uint64_t>(invalid | large);
  const std::uint64_t indefinite = ~std::uint64_t{0} << (Bits - 1);
  const bool exact = invalid | large;
  return {static_cast<std::int64_t>((signedResult & ~indefiniteMask) | (indefinite & indefiniteMask)), invalid,
          static_cast<bool>(!exact & rounded.inexact), static_cast<bool>(!exact & rounded.up)};
}

}  // namespace x87_rounding
