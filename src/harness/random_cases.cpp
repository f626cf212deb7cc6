#include "harness/random_cases.h"

namespace {

// SplitMix64's finaliser: a bijective mix of all 64 bits.
std::uint64_t Mix(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

// A counter-based stream: the k-th word of case `index` of `seed`.
struct TDraw {
  std::uint64_t state;
  std::uint64_t Next() { return Mix(state += 0x9E3779B97F4A7C15u); }
};

struct TLayout {
  int precision;  // significand bits, the integer bit included
  int bias;
  unsigned maxExponent;
};

TLayout LayoutOf(TSweepWidth width) {
  switch (width) {
    case TSweepWidth::Extended: return {64, 16383, 0x7FFF};
    case TSweepWidth::Double: return {53, 1023, 0x7FF};
    case TSweepWidth::Single: break;
  }
  return {24, 127, 0xFF};
}

// Runs of ones and zeros: start from all zeros or all ones and flip the bits above one to four
// random positions, then now and then flip one random bit.
std::uint64_t RunsSignificand(TDraw& draw, int bits) {
  std::uint64_t word = draw.Next();
  std::uint64_t value = (word & 1) ? ~std::uint64_t{0} : 0;
  const int runs = 1 + static_cast<int>((word >> 1) & 3);
  for (int r = 0; r < runs; ++r) {
    const auto position = static_cast<int>(draw.Next() % static_cast<std::uint64_t>(bits + 1));
    value ^= position >= 64 ? 0 : ~std::uint64_t{0} << position;
  }
  if ((word >> 3) & 1) value ^= std::uint64_t{1} << (draw.Next() % static_cast<std::uint64_t>(bits));
  return bits == 64 ? value : value & ((std::uint64_t{1} << bits) - 1);
}

// A biased exponent: three in four in the deciding range, the rest spread over all exponents
// with zero (subnormals), one and the largest two more likely.
unsigned WeightedExponent(TDraw& draw, const TLayout& layout) {
  const std::uint64_t word = draw.Next();
  if ((word & 3) != 0) return static_cast<unsigned>(layout.bias - 2 + static_cast<int>((word >> 2) % 69));
  switch ((word >> 2) & 7) {
    case 0: return 0;
    case 1: return 1;
    case 2: return layout.maxExponent;
    case 3: return layout.maxExponent - 1;
    default: return static_cast<unsigned>((word >> 5) % (layout.maxExponent + 1));
  }
}

}  // namespace

TCaseOperand RandomCase(TSweepWidth width, std::uint64_t seed, std::uint64_t index) {
  TDraw draw{Mix(seed) ^ Mix(index ^ 0xD1B54A32D192ED03u)};
  const std::uint64_t choice = draw.Next();
  const TLayout layout = LayoutOf(width);
  const bool negative = (choice >> 1) & 1;
  if ((choice & 1) == 0) {
    const std::uint64_t bits = draw.Next();
    switch (width) {
      case TSweepWidth::Extended: return {bits, static_cast<std::uint16_t>(draw.Next())};
      case TSweepWidth::Double: return {bits, 0};
      case TSweepWidth::Single: return {bits & 0xFFFFFFFFu, 0};
    }
  }
  const unsigned exponent = WeightedExponent(draw, layout);
  if (width == TSweepWidth::Extended) {
    // The integer bit follows the exponent as in a supported encoding.
    std::uint64_t significand = RunsSignificand(draw, 63);
    if (exponent != 0) significand |= std::uint64_t{1} << 63;
    return {significand, static_cast<std::uint16_t>((negative ? 0x8000u : 0u) | exponent)};
  }
  const int fractionBits = layout.precision - 1;
  const std::uint64_t fraction = RunsSignificand(draw, fractionBits);
  const int signBit = width == TSweepWidth::Double ? 63 : 31;
  return {(std::uint64_t{negative} << signBit) | (std::uint64_t{exponent} << fractionBits) | fraction, 0};
}
