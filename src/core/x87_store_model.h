// The exact software model of the x87's 64-bit integer store (FISTP m64) for Single, Double and
// Extended operands. It works from the bit pattern with integer arithmetic only, so that it can
// judge the x87 unit itself: no x87, no SSE conversion and no libm rounding is involved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// An 80-bit Extended operand as it lies in memory: significand (bit 63 = the explicit integer
// bit) in bytes 0-7, sign and 15-bit exponent in bytes 8-9.
struct TExtendedBits {
  std::uint64_t significand;
  std::uint16_t signExponent;
};
// The assembly loads the operand with FLDT straight from this layout.
static_assert(offsetof(TExtendedBits, signExponent) == 8);

// The value of the bits, for an encoding the x87 supports: the ten bytes of an 80-bit value in
// memory are the significand, then the sign and exponent.
inline long double LongDoubleOf(TExtendedBits bits) {
  long double value;
  unsigned char image[sizeof value] = {};
  std::memcpy(image, &bits.significand, 8);
  std::memcpy(image + 8, &bits.signExponent, 2);
  std::memcpy(&value, image, sizeof value);
  return value;
}

// What a 64-bit integer store (FISTP m64) leaves: the integer, and the invalid-operation and
// precision (inexact) flags it raises.
struct TStoreOutcome {
  std::int64_t result;
  bool invalid;
  bool inexact;
  friend bool operator==(const TStoreOutcome&, const TStoreOutcome&) = default;
};
// Returned in registers (rax: result, dl: invalid, dh: inexact), as the x86-64 assembly relies
// on (the i386 build of the unit check does not call it).
#ifdef __x86_64__
static_assert(sizeof(TStoreOutcome) == 16 && offsetof(TStoreOutcome, invalid) == 8 &&
              offsetof(TStoreOutcome, inexact) == 9);
#endif

// The exact model, from the bit pattern, under rounding control rmNearest/rmDown/rmUp/rmTruncate
// (control_word.h). A value outside [-2^63, 2^63) after rounding, an infinity or a NaN gives the
// integer indefinite 0x8000000000000000 with the invalid flag and without the precision flag;
// otherwise the precision flag is set exactly when the rounded integer differs from the value.
// The precision control plays no part: it rounds the results of arithmetic instructions, not
// the loads of FLD nor the store itself, so no precision-control argument exists.
// ModelStoreExtended also covers the encodings the x87 does not support (see its definition).
TStoreOutcome ModelStoreSingle(std::uint32_t bits, unsigned rounding);
TStoreOutcome ModelStoreDouble(std::uint64_t bits, unsigned rounding);
TStoreOutcome ModelStoreExtended(TExtendedBits bits, unsigned rounding);

// For a run of Single patterns first, first + stride, ... (count of them, all below 2^32) whose
// stores under `rounding` gave results[0], results[1], ... and the status words statusWords[0],
// statusWords[1], ... (a null statusWords: none raised the invalid flag): the index of the first
// pattern whose model result or invalid flag differs, or count when every one agrees. The
// precision flag is not compared. This is the exhaustive check's fast path: it gives what
// ModelStoreSingle gives, but takes a run of patterns of one sign and exponent in a few integer
// operations each.
std::uint64_t FirstSingleModelMismatch(std::uint64_t first, std::uint64_t stride, const std::int64_t* results,
                                       const std::uint16_t* statusWords, std::uint64_t count, unsigned rounding);
