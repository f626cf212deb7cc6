#include "harness/cases/random_cases.h"

namespace {

// SplitMix64's finaliser: a bijective mix of all 64 bits.
std::uint64_t Mix(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

// A number from 0 to n - 1 out of a 64-bit word, by a multiplication instead of a division.
std::uint64_t Below(std::uint64_t word, std::uint64_t n) {
#ifdef __SIZEOF_INT128__
  return static_cast<std::uint64_t>((static_cast<unsigned __int128>(word) * n) >> 64);
#else
  // i386 (the static unit program) has no 128-bit type: the high half from 32-bit halves.
  const std::uint64_t wl = word & 0xFFFFFFFF, wh = word >> 32, nl = n & 0xFFFFFFFF, nh = n >> 32;
  const std::uint64_t low = wl * nl, middle1 = wh * nl, middle2 = wl * nh;
  const std::uint64_t carry = ((low >> 32) + (middle1 & 0xFFFFFFFF) + (middle2 & 0xFFFFFFFF)) >> 32;
  return wh * nh + (middle1 >> 32) + (middle2 >> 32) + carry;
#endif
}

// All ones when `condition`, else 0: the choices below are masks, not branches, since every one
// of them is a coin toss that a branch predictor would miss half the time.
std::uint64_t MaskIf(bool condition) { return std::uint64_t{0} - static_cast<std::uint64_t>(condition); }

struct TLayout {
  int fractionBits;  // Extended: 63, the bits below the explicit integer bit
  int bias;
  unsigned maxExponent;
};

TLayout LayoutOf(TSweepWidth width) {
  switch (width) {
    case TSweepWidth::Extended:
      return {63, 16383, 0x7FFF};
    case TSweepWidth::Double:
      return {52, 1023, 0x7FF};
    case TSweepWidth::Single:
      break;
  }
  return {23, 127, 0xFF};
}

// Runs of ones and zeros: start from all zeros or all ones (a bit of `word`) and flip the bits
// above one to four positions (16-bit fields of `positions`), then, one time in two, flip one bit.
std::uint64_t RunsSignificand(std::uint64_t word, std::uint64_t positions, int bits) {
  std::uint64_t value = MaskIf(word & 1);
  const unsigned runs = 1 + static_cast<unsigned>((word >> 1) & 3);
  const auto scale = [&](unsigned field, unsigned n) { return (((positions >> (16 * field)) & 0xFFFF) * n) >> 16; };
  for (unsigned r = 0; r < 4; ++r) {
    const std::uint64_t position = scale(r, static_cast<unsigned>(bits + 1));
    value ^= (~std::uint64_t{0} << position % 64) & MaskIf(position < 64) & MaskIf(r < runs);
  }
  const std::uint64_t flipped = (((word >> 4) & 0xFFFF) * static_cast<unsigned>(bits)) >> 16;
  value ^= (std::uint64_t{1} << flipped) & MaskIf((word >> 3) & 1);
  return value & ((std::uint64_t{1} << bits) - 1);
}

// A biased exponent: three in four in the deciding range (2^-2 to 2^66), the rest spread over all
// exponents with zero (subnormals), one, and the largest two more likely.
unsigned WeightedExponent(std::uint64_t word, const TLayout& layout) {
  const auto deciding = static_cast<unsigned>(layout.bias - 2 + static_cast<int>(Below(word, 69)));
  const unsigned spreadKind = (word >> 2) & 7;
  const auto anywhere = static_cast<unsigned>(Below(word * 0x9E3779B97F4A7C15u, layout.maxExponent + 1));
  const unsigned extremes[8] = {0,        1,        layout.maxExponent, layout.maxExponent - 1,
                                anywhere, anywhere, anywhere,           anywhere};
  return (word & 3) != 0 ? deciding : extremes[spreadKind];
}

}  // namespace

TCaseOperand RandomCase(TSweepWidth width, std::uint64_t seed, std::uint64_t index) {
  // Three words per case; a built case takes the positions of its runs from the uniform word,
  // which it does not otherwise use.
  const std::uint64_t choice = Mix(Mix(seed) + index * 0x9E3779B97F4A7C15u);
  const std::uint64_t uniform = Mix(choice ^ 0xD1B54A32D192ED03u);
  const std::uint64_t shape = Mix(choice + 0x9E3779B97F4A7C15u);
  const TLayout layout = LayoutOf(width);
  const std::uint64_t negative = (choice >> 1) & 1;
  const bool isUniform = (choice & 1) == 0;
  const std::uint64_t exponent = WeightedExponent(shape, layout);
  const std::uint64_t fraction = RunsSignificand(choice >> 2, uniform, layout.fractionBits);

  if (width == TSweepWidth::Extended) {
    // The integer bit follows the exponent as in a supported encoding.
    const std::uint64_t significand = fraction | (MaskIf(exponent != 0) & (std::uint64_t{1} << 63));
    const auto signExponent = static_cast<std::uint16_t>((negative << 15) | exponent);
    const std::uint64_t pick = MaskIf(isUniform);
    return {(uniform & pick) | (significand & ~pick),
            static_cast<std::uint16_t>(isUniform ? static_cast<std::uint16_t>(uniform >> 48 ^ uniform) : signExponent)};
  }
  const int signBit = width == TSweepWidth::Double ? 63 : 31;
  const std::uint64_t built = (negative << signBit) | (exponent << layout.fractionBits) | fraction;
  const std::uint64_t patternMask = width == TSweepWidth::Double ? ~std::uint64_t{0} : 0xFFFFFFFFu;
  return {(isUniform ? uniform : built) & patternMask, 0};
}
