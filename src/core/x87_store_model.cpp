#include "core/x87_store_model.h"

#include <algorithm>

#include "core/control_word.h"

// Every width is brought to one form, magnitude = significand * 2^-shift with a 64-bit
// significand whose bit 63 is set for every normal value, and rounded by one branch-light core.
// Integer arithmetic only; the rounding control is the only branch that depends on the input, and
// it is the same for a whole run.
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

constexpr std::uint64_t Half = std::uint64_t{1} << 63;
constexpr std::int64_t IntegerIndefinite = INT64_MIN;

// Rounds (-1)^negative * significand * 2^-shift to a 64-bit integer under `rounding`. `rejected`
// marks an operand the store refuses whatever its value (infinity, NaN, unsupported encoding).
// Requires bit 63 of significand set whenever shift <= 0.
inline TStoreOutcome RoundScaled(bool negative, std::uint64_t significand, int shift, bool rejected,
                                 unsigned rounding) {
  // Shifts of 65 and more all leave 0 with a nonzero fraction below one half when the significand
  // is not 0; clamping to 65 keeps that, with the one bit shifted out folded back in below.
  const int clamped = std::clamp(shift, 0, 65);
  const unsigned __int128 scaled = (static_cast<unsigned __int128>(significand) << 64) >> clamped;
  const auto integer = static_cast<std::uint64_t>(scaled >> 64);
  const std::uint64_t fraction =
      static_cast<std::uint64_t>(scaled) | (significand & static_cast<std::uint64_t>(clamped == 65));

  bool up;
  switch (rounding & 3) {
    case rmNearest:
      up = fraction > Half || (fraction == Half && (integer & 1) != 0);
      break;
    case rmDown:
      up = fraction != 0 && negative;
      break;
    case rmUp:
      up = fraction != 0 && !negative;
      break;
    default:
      up = false;
      break;
  }
  // With shift >= 1 the integer is below 2^63, so this cannot wrap; with shift <= 0 the fraction
  // is 0 and nothing is added.
  const std::uint64_t magnitude = integer + static_cast<std::uint64_t>(up);
  const bool invalid = rejected || shift < 0 || magnitude > Half - 1 + static_cast<std::uint64_t>(negative);
  const std::uint64_t signedResult = negative ? std::uint64_t{0} - magnitude : magnitude;
  return {invalid ? IntegerIndefinite : static_cast<std::int64_t>(signedResult), invalid, !invalid && fraction != 0};
}

}  // namespace

TStoreOutcome ModelStoreSingle(std::uint32_t bits, unsigned rounding) {
  const unsigned exponent = (bits >> 23) & 0xFF;
  const std::uint32_t fraction = bits & 0x7FFFFF;
  // Value = (integer bit . fraction) * 2^(max(exponent, 1) - 150); the 24-bit significand moves to
  // the top of 64 bits.
  const std::uint64_t significand = static_cast<std::uint64_t>(fraction | (exponent != 0 ? 0x800000u : 0u)) << 40;
  const int shift = 190 - static_cast<int>(std::max(exponent, 1u));
  return RoundScaled((bits >> 31) != 0, significand, shift, exponent == 0xFF, rounding);
}

TStoreOutcome ModelStoreDouble(std::uint64_t bits, unsigned rounding) {
  const auto exponent = static_cast<unsigned>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t significand = (fraction | (exponent != 0 ? std::uint64_t{1} << 52 : 0)) << 11;
  const int shift = 1086 - static_cast<int>(std::max(exponent, 1u));
  return RoundScaled((bits >> 63) != 0, significand, shift, exponent == 0x7FF, rounding);
}

TStoreOutcome ModelStoreExtended(TExtendedBits bits, unsigned rounding) {
  const unsigned exponent = bits.signExponent & 0x7FFF;
  const bool integerBit = (bits.significand >> 63) != 0;
  // Infinity, NaN, pseudo-infinity, pseudo-NaN (exponent 0x7FFF) and unnormals (exponent above 0
  // with the integer bit clear) are refused; exponent 0 is a zero, a denormal or a pseudo-denormal,
  // all taken at the value they denote.
  const bool rejected = exponent == 0x7FFF || (exponent != 0 && !integerBit);
  const int shift = 16446 - static_cast<int>(std::max(exponent, 1u));
  return RoundScaled((bits.signExponent >> 15) != 0, bits.significand, shift, rejected, rounding);
}
