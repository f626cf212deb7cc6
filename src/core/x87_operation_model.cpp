#include "core/x87_operation_model.h"

#include <algorithm>
#include <bit>
#include <cctype>

#include "core/x87_integer_rounding.h"

// What this processor (AMD EPYC) does, measured with every exception masked under all four
// rounding controls and all three precision controls (the precision control changed nothing):
//
// Loads. FLD m32/m64: exact; a subnormal is normalised with DE; a signalling NaN is quietened
// with IE. FLD m80: the bits unchanged and no flag, whatever they encode: denormals,
// pseudo-denormals, unnormals, pseudo-zero, pseudo-infinities, pseudo-NaNs, signalling NaNs.
//
// Integer stores (FIST, FISTP, FISTTP at every width): the rounded value out of the width's
// range, infinity, NaN of either kind and every unsupported encoding (pseudo-NaN,
// pseudo-infinity, unnormal, pseudo-zero) store the integer indefinite of the width with IE and
// neither PE nor C1. Denormals and pseudo-denormals are taken as the tiny values they denote,
// without DE. Otherwise PE is set exactly when the integer differs from the value, and C1
// exactly when PE is set and the rounding went away from zero; FISTTP, which truncates, never
// sets C1. The store writes exactly its width, the indefinite included.
//
// FRNDINT: zeros, infinities and quiet NaNs are returned unchanged without a flag; values of
// 2^63 and more are integers already; a signalling NaN is quietened with IE; unnormals,
// pseudo-zero, pseudo-infinities and pseudo-NaNs give the real indefinite with IE; a denormal
// or pseudo-denormal raises DE and is rounded as the tiny value it denotes, to a zero of its sign
// or to 1 of its sign (rmUp for a positive one, rmDown for a negative one). PE and C1 as for the
// stores; a rounded-up result that reaches the next power of two is normalised.

namespace {

using x87_rounding::Half;

constexpr std::uint16_t SignBit = 0x8000;
constexpr unsigned ExtendedBias = 16383;
constexpr std::uint64_t QuietBit = std::uint64_t{1} << 62;

// Single and Double: sign, biased exponent, fraction of `fractionBits` bits, the exponent's
// bias and all-ones value, to Extended.
TLoadOutcome LoadBinary(bool negative, unsigned exponent, std::uint64_t fraction, unsigned fractionBits, unsigned bias,
                        unsigned maxExponent) {
  const std::uint16_t sign = negative ? SignBit : 0;
  // The fraction's top bit moves to bit 62, below the explicit integer bit.
  const std::uint64_t aligned = fraction << (63 - fractionBits);
  if (exponent == maxExponent) {
    if (fraction == 0) return {{Half, static_cast<std::uint16_t>(sign | 0x7FFF)}, 0};
    const bool signalling = (aligned & QuietBit) == 0;
    return {{Half | QuietBit | aligned, static_cast<std::uint16_t>(sign | 0x7FFF)},
            signalling ? X87Invalid : std::uint16_t{0}};
  }
  if (exponent == 0) {
    if (fraction == 0) return {{0, sign}, 0};
    // Subnormal: (0.fraction) * 2^(1 - bias), normalised so that the integer bit is set.
    const int zeros = std::countl_zero(aligned);
    const auto biased = static_cast<unsigned>(static_cast<int>(ExtendedBias + 1 - bias) - zeros);
    return {{aligned << zeros, static_cast<std::uint16_t>(sign | biased)}, X87Denormal};
  }
  return {{Half | aligned, static_cast<std::uint16_t>(sign | (exponent - bias + ExtendedBias))}, 0};
}

// The integer store of `bits` bits of a register value.
template <unsigned Bits>
x87_rounding::TIntegerStore StoreExtended(TExtendedBits value, unsigned rounding) {
  const unsigned exponent = value.signExponent & 0x7FFF;
  const bool integerBit = (value.significand >> 63) != 0;
  const bool rejected = (exponent == 0x7FFF) | ((exponent != 0) & !integerBit);
  const int shift = 16446 - static_cast<int>(exponent + unsigned{exponent == 0});
  return x87_rounding::RoundScaled<Bits>((value.signExponent & SignBit) != 0, value.significand, shift, rejected,
                                         rounding);
}

TX87Outcome RoundToIntegral(const TLoadOutcome& loaded, unsigned rounding) {
  const TExtendedBits v = loaded.value;
  const unsigned exponent = v.signExponent & 0x7FFF;
  const std::uint16_t sign = v.signExponent & SignBit;
  const bool integerBit = (v.significand >> 63) != 0;
  TX87Outcome out{0, v, loaded.flags};
  if ((exponent != 0 && !integerBit)) {
    // Unnormals, pseudo-zero, pseudo-infinities and pseudo-NaNs.
    out.value = RealIndefinite;
    out.flags |= X87Invalid;
    return out;
  }
  if (exponent == 0x7FFF) {
    if ((v.significand << 1) != 0 && (v.significand & QuietBit) == 0) {
      out.value.significand |= QuietBit;
      out.flags |= X87Invalid;
    }
    return out;  // infinity and quiet NaN unchanged
  }
  if (exponent == 0 && v.significand == 0) return out;
  if (exponent == 0) out.flags |= X87Denormal;
  const int shift = 16446 - static_cast<int>(exponent + unsigned{exponent == 0});
  if (shift <= 0) return out;  // 2^63 or more: an integer already
  const auto rounded = x87_rounding::RoundMagnitude(sign != 0, v.significand, shift, rounding);
  if (rounded.inexact) out.flags |= X87Inexact;
  if (rounded.up) out.flags |= X87C1;
  if (rounded.magnitude == 0) {
    out.value = {0, sign};
  } else {
    const int zeros = std::countl_zero(rounded.magnitude);
    out.value = {rounded.magnitude << zeros, static_cast<std::uint16_t>(sign | (ExtendedBias + 63 - zeros))};
  }
  return out;
}

// FBSTP: the integer of StoreExtended's rounding, limited to 18 digits, in packed BCD.
TX87Outcome StoreBcd(const TLoadOutcome& loaded, unsigned rounding) {
  const TExtendedBits v = loaded.value;
  const unsigned exponent = v.signExponent & 0x7FFF;
  const bool negative = (v.signExponent & SignBit) != 0;
  const bool integerBit = (v.significand >> 63) != 0;
  TX87Outcome out{0, BcdIndefinite, static_cast<std::uint16_t>(loaded.flags | X87Invalid)};
  if (exponent == 0x7FFF || (exponent != 0 && !integerBit)) return out;
  const int shift = 16446 - static_cast<int>(exponent + unsigned{exponent == 0});
  if (shift <= 0) return out;  // 2^63 or more
  const auto rounded = x87_rounding::RoundMagnitude(negative, v.significand, shift, rounding);
  constexpr std::uint64_t Largest = 999999999999999999;  // 18 digits
  if (rounded.magnitude > Largest) return out;
  std::uint64_t digits = rounded.magnitude, packed = 0;
  for (unsigned nibble = 0; nibble < 16; ++nibble, digits /= 10) packed |= (digits % 10) << (4 * nibble);
  out.value = {packed, static_cast<std::uint16_t>((digits % 10) | ((digits / 10 % 10) << 4) | (negative ? 0x8000 : 0))};
  out.flags = static_cast<std::uint16_t>(loaded.flags | (rounded.inexact ? X87Inexact : 0) | (rounded.up ? X87C1 : 0));
  return out;
}

}  // namespace

std::string_view X87OperationName(TX87Operation operation) {
  switch (operation) {
    case TX87Operation::Fist16:
      return "FIST m16";
    case TX87Operation::Fist32:
      return "FIST m32";
    case TX87Operation::Fistp16:
      return "FISTP m16";
    case TX87Operation::Fistp32:
      return "FISTP m32";
    case TX87Operation::Fistp64:
      return "FISTP m64";
    case TX87Operation::Fisttp16:
      return "FISTTP m16";
    case TX87Operation::Fisttp32:
      return "FISTTP m32";
    case TX87Operation::Fisttp64:
      return "FISTTP m64";
    case TX87Operation::Frndint:
      return "FRNDINT";
    case TX87Operation::Fbstp:
      return "FBSTP m80";
    case TX87Operation::Fild16:
      return "FILD m16";
    case TX87Operation::Fild32:
      return "FILD m32";
    case TX87Operation::Fild64:
      return "FILD m64";
    case TX87Operation::Fbld:
      return "FBLD m80";
    case TX87Operation::Fld:
      break;
  }
  return "FLD";
}

std::optional<TX87Operation> X87OperationNamed(std::string_view name) {
  const auto same = [](char given, char own) {
    return std::tolower(static_cast<unsigned char>(given == '-' ? ' ' : given)) ==
           std::tolower(static_cast<unsigned char>(own));
  };
  for (TX87Operation operation : AllX87Operations)
    if (std::ranges::equal(name, X87OperationName(operation), same)) return operation;
  return std::nullopt;
}

std::string_view X87OperationMnemonic(TX87Operation operation) {
  switch (operation) {
    case TX87Operation::Fist16:
      return "fists";
    case TX87Operation::Fist32:
      return "fistl";
    case TX87Operation::Fistp16:
      return "fistps";
    case TX87Operation::Fistp32:
      return "fistpl";
    case TX87Operation::Fistp64:
      return "fistpll";
    case TX87Operation::Fisttp16:
      return "fisttps";
    case TX87Operation::Fisttp32:
      return "fisttpl";
    case TX87Operation::Fisttp64:
      return "fisttpll";
    case TX87Operation::Frndint:
      return "frndint";
    case TX87Operation::Fbstp:
      return "fbstp";
    case TX87Operation::Fild16:
      return "filds";
    case TX87Operation::Fild32:
      return "fildl";
    case TX87Operation::Fild64:
      return "fildll";
    case TX87Operation::Fbld:
      return "fbld";
    case TX87Operation::Fld:
      break;
  }
  return "fld";
}

unsigned StoreBits(TX87Operation operation) {
  switch (operation) {
    case TX87Operation::Fist16:
    case TX87Operation::Fistp16:
    case TX87Operation::Fisttp16:
      return 16;
    case TX87Operation::Fist32:
    case TX87Operation::Fistp32:
    case TX87Operation::Fisttp32:
      return 32;
    case TX87Operation::Fistp64:
    case TX87Operation::Fisttp64:
      return 64;
    case TX87Operation::Frndint:
    case TX87Operation::Fld:
    case TX87Operation::Fbstp:
    case TX87Operation::Fild16:
    case TX87Operation::Fild32:
    case TX87Operation::Fild64:
    case TX87Operation::Fbld:
      break;
  }
  return 0;
}

bool LoadsInteger(TX87Operation operation) {
  return operation == TX87Operation::Fild16 || operation == TX87Operation::Fild32 ||
         operation == TX87Operation::Fild64 || operation == TX87Operation::Fbld;
}

bool IsLoad(TX87Operation operation) { return operation == TX87Operation::Fld || LoadsInteger(operation); }

bool StoresBcd(TX87Operation operation) { return operation == TX87Operation::Fbstp; }

bool PopsStack(TX87Operation operation) {
  return operation != TX87Operation::Fist16 && operation != TX87Operation::Fist32 &&
         operation != TX87Operation::Frndint && !IsLoad(operation);
}

bool Truncates(TX87Operation operation) {
  return operation == TX87Operation::Fisttp16 || operation == TX87Operation::Fisttp32 ||
         operation == TX87Operation::Fisttp64;
}

TLoadOutcome ModelLoadSingle(std::uint32_t bits) {
  return LoadBinary((bits >> 31) != 0, (bits >> 23) & 0xFF, bits & 0x7FFFFF, 23, 127, 0xFF);
}

TLoadOutcome ModelLoadDouble(std::uint64_t bits) {
  return LoadBinary((bits >> 63) != 0, static_cast<unsigned>((bits >> 52) & 0x7FF),
                    bits & ((std::uint64_t{1} << 52) - 1), 52, 1023, 0x7FF);
}

TLoadOutcome ModelLoadExtended(TExtendedBits bits) { return {bits, 0}; }

TLoadOutcome ModelLoadInteger(std::int64_t value) {
  if (value == 0) return {{0, 0}, 0};
  const bool negative = value < 0;
  // The magnitude as unsigned: -2^63 has one too.
  const std::uint64_t magnitude =
      negative ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const int zeros = std::countl_zero(magnitude);
  return {{magnitude << zeros, static_cast<std::uint16_t>((negative ? SignBit : 0) | (ExtendedBias + 63 - zeros))}, 0};
}

TLoadOutcome ModelLoadBcd(TExtendedBits bcd) {
  std::uint64_t value = 0;
  const unsigned top = bcd.signExponent & 0xFF;
  for (unsigned digit : {top >> 4, top & 15u}) value = value * 10 + digit;
  for (int nibble = 15; nibble >= 0; --nibble) value = value * 10 + ((bcd.significand >> (4 * nibble)) & 15);
  const bool negative = (bcd.signExponent & SignBit) != 0;
  if (value == 0) return {{0, static_cast<std::uint16_t>(negative ? SignBit : 0)}, 0};
  TLoadOutcome loaded = ModelLoadInteger(static_cast<std::int64_t>(value));  // at most 10^18 - 1
  if (negative) loaded.value.signExponent |= SignBit;
  return loaded;
}

TX87Outcome ModelX87Operation(TX87Operation operation, const TLoadOutcome& loaded, unsigned rounding) {
  if (IsLoad(operation)) return {0, loaded.value, loaded.flags};
  if (operation == TX87Operation::Frndint) return RoundToIntegral(loaded, rounding);
  if (operation == TX87Operation::Fbstp) return StoreBcd(loaded, rounding);
  const unsigned effective = Truncates(operation) ? rmTruncate : rounding;
  x87_rounding::TIntegerStore store{};
  switch (StoreBits(operation)) {
    case 16:
      store = StoreExtended<16>(loaded.value, effective);
      break;
    case 32:
      store = StoreExtended<32>(loaded.value, effective);
      break;
    default:
      store = StoreExtended<64>(loaded.value, effective);
      break;
  }
  const auto flags = static_cast<std::uint16_t>(loaded.flags | (store.invalid ? X87Invalid : 0) |
                                                (store.inexact ? X87Inexact : 0) | (store.c1 ? X87C1 : 0));
  return {store.result, loaded.value, flags};
}

unsigned X87Tag(TExtendedBits value) {
  const unsigned exponent = value.signExponent & 0x7FFF;
  const bool integerBit = (value.significand >> 63) != 0;
  if (exponent == 0) return value.significand == 0 ? 1 : 2;
  if (exponent == 0x7FFF || !integerBit) return 2;
  return 0;
}
