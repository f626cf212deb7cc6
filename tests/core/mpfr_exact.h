// GNU MPFR as the exact oracle of the model tests: numbers with the 64 bits an Extended
// significand needs, built from bit patterns without a compiler copy of a floating-point value.
#pragma once

#include <mpfr.h>

#include <algorithm>
#include <cstdint>

#include "core/control_word.h"
#include "core/x87_store_model.h"

inline mpfr_rnd_t MpfrRounding(unsigned rounding) {
  switch (rounding) {
    case rmNearest:
      return MPFR_RNDN;  // ties to even, as the x87
    case rmDown:
      return MPFR_RNDD;
    case rmUp:
      return MPFR_RNDU;
    default:
      return MPFR_RNDZ;
  }
}

class TExactNumber {
 public:
  TExactNumber() { mpfr_init2(value_, 64); }
  ~TExactNumber() { mpfr_clear(value_); }
  TExactNumber(const TExactNumber&) = delete;
  TExactNumber& operator=(const TExactNumber&) = delete;
  mpfr_ptr get() { return value_; }

 private:
  mpfr_t value_;
};

// The value of an Extended encoding the x87 supports (infinities and NaNs as MPFR's own).
inline void SetExtended(mpfr_ptr value, TExtendedBits bits) {
  const int exponent = bits.signExponent & 0x7FFF;
  if (exponent == 0x7FFF)
    (bits.significand << 1) == 0 ? mpfr_set_inf(value, 1) : mpfr_set_nan(value);
  else
    mpfr_set_uj_2exp(value, bits.significand, std::max(exponent, 1) - 16446, MPFR_RNDN);
  if ((bits.signExponent & 0x8000) != 0) mpfr_neg(value, value, MPFR_RNDN);
}

inline bool ExtendedSupported(TExtendedBits bits) {
  const int exponent = bits.signExponent & 0x7FFF;
  return exponent == 0 || (bits.significand >> 63) != 0;
}
