// One operand of a case run at its width, as bits: the compiler never holds it as a floating-point
// value, so signalling NaNs and the Extended encodings the x87 does not support stay as written.
#pragma once

#include <cstdint>

#include "core/width.h"
#include "core/x87_store_model.h"

// Extended: `bits` the 64-bit significand (bit 63 the explicit integer bit), `signExponent` the
// sign and the 15-bit exponent. Double: `bits` all 64 bits. Single: the low 32 bits of `bits`.
// `signExponent` is 0 for Double and Single.
struct TCaseOperand {
  std::uint64_t bits = 0;
  std::uint16_t signExponent = 0;
  friend bool operator==(const TCaseOperand&, const TCaseOperand&) = default;
};

inline TExtendedBits ExtendedBitsOf(const TCaseOperand& operand) { return {operand.bits, operand.signExponent}; }

// The store model's outcome for the operand at `width` under `rounding`.
inline TStoreOutcome ModelStore(TSweepWidth width, const TCaseOperand& operand, unsigned rounding) {
  switch (width) {
    case TSweepWidth::Extended:
      return ModelStoreExtended(ExtendedBitsOf(operand), rounding);
    case TSweepWidth::Double:
      return ModelStoreDouble(operand.bits, rounding);
    case TSweepWidth::Single:
      break;
  }
  return ModelStoreSingle(static_cast<std::uint32_t>(operand.bits), rounding);
}
