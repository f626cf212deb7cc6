// Operands for the store-model tests: a table of edge cases and a reproducible random sample for
// each width, as bit patterns. Shared by the comparison with MPFR and the comparison with the x87.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "core/x87_store_model.h"

// One width: its bit pattern and how a value is put together from sign, biased exponent and
// significand (the significand holds the integer bit at bit `Precision - 1`, explicit or not).
struct SingleFormat {
  using Bits = std::uint32_t;
  static constexpr int Precision = 24, Bias = 127, MaxExponent = 0xFF;
  static Bits Make(bool negative, unsigned exponent, std::uint64_t significand) {
    return (Bits{negative} << 31) | (Bits(exponent) << 23) | (Bits(significand) & 0x7FFFFF);
  }
};
struct DoubleFormat {
  using Bits = std::uint64_t;
  static constexpr int Precision = 53, Bias = 1023, MaxExponent = 0x7FF;
  static Bits Make(bool negative, unsigned exponent, std::uint64_t significand) {
    return (Bits{negative} << 63) | (Bits(exponent) << 52) | (significand & ((Bits{1} << 52) - 1));
  }
};
struct ExtendedFormat {
  using Bits = TExtendedBits;
  static constexpr int Precision = 64, Bias = 16383, MaxExponent = 0x7FFF;
  // The integer bit is stored as given: normal values must pass it set.
  static Bits Make(bool negative, unsigned exponent, std::uint64_t significand) {
    return {significand, static_cast<std::uint16_t>((negative ? 0x8000u : 0u) | exponent)};
  }
};

template <typename Format>
constexpr std::uint64_t TopBit = std::uint64_t{1} << (Format::Precision - 1);
template <typename Format>
constexpr std::uint64_t AllOnes = TopBit<Format> | (TopBit<Format> - 1);

// A normal value 1.f * 2^k, the integer bit included in `significand`, with its two neighbours.
template <typename Format>
void AddWithNeighbours(std::vector<typename Format::Bits>& out, bool negative, int k, std::uint64_t significand) {
  const unsigned exponent = static_cast<unsigned>(k + Format::Bias);
  out.push_back(Format::Make(negative, exponent, significand));
  out.push_back(significand == AllOnes<Format> ? Format::Make(negative, exponent + 1, TopBit<Format>)
                                               : Format::Make(negative, exponent, significand + 1));
  out.push_back(significand == TopBit<Format> ? Format::Make(negative, exponent - 1, AllOnes<Format>)
                                              : Format::Make(negative, exponent, significand - 1));
}

// Both signs of: zero, the smallest and largest subnormal, the smallest normal, 2^k and its
// neighbours for k from -3 to 66, the ties n + 0.5 (n even and odd, and the last below each power
// of two) with their neighbours at every exponent that holds them, the largest finite value,
// infinity, and quiet and signalling NaNs with several payloads.
template <typename Format>
std::vector<typename Format::Bits> EdgePatterns() {
  std::vector<typename Format::Bits> out;
  constexpr int p = Format::Precision;
  const std::uint64_t integerBit = p == 64 ? TopBit<Format> : 0;  // explicit only for Extended
  for (bool negative : {false, true}) {
    out.push_back(Format::Make(negative, 0, 0));
    out.push_back(Format::Make(negative, 0, 1));
    out.push_back(Format::Make(negative, 0, TopBit<Format> - 1));
    out.push_back(Format::Make(negative, 1, TopBit<Format>));
    for (int k = -3; k <= 66; ++k) AddWithNeighbours<Format>(out, negative, k, TopBit<Format>);
    // 2^k + 0.5, 2^k + 1.5 and 2^(k+1) - 0.5: the bit of 2^-1 is bit p-2-k of the significand.
    for (int k = 0; k <= p - 2; ++k) {
      const std::uint64_t half = std::uint64_t{1} << (p - 2 - k);
      AddWithNeighbours<Format>(out, negative, k, TopBit<Format> | half);
      if (k >= 1) AddWithNeighbours<Format>(out, negative, k, TopBit<Format> | (half << 1) | half);
      AddWithNeighbours<Format>(out, negative, k, AllOnes<Format> & ~(half - 1));
    }
    out.push_back(Format::Make(negative, Format::MaxExponent - 1, AllOnes<Format>));
    out.push_back(Format::Make(negative, Format::MaxExponent, integerBit));
    for (std::uint64_t payload : {std::uint64_t{1}, std::uint64_t{0x5A5}, TopBit<Format> / 2 - 1}) {
      out.push_back(Format::Make(negative, Format::MaxExponent, integerBit | payload));  // signalling
      out.push_back(
          Format::Make(negative, Format::MaxExponent, integerBit | (TopBit<Format> >> 1) | payload));  // quiet
    }
  }
  return out;
}

// The Extended encodings the x87 does not support, and the denormals and pseudo-denormals.
struct ExtendedClassCase {
  const char* name;
  TExtendedBits bits;
};
inline std::vector<ExtendedClassCase> ExtendedEncodingClasses() {
  std::vector<ExtendedClassCase> out;
  for (std::uint16_t sign : {std::uint16_t{0}, std::uint16_t{0x8000}}) {
    out.push_back({"pseudo-infinity", {0, static_cast<std::uint16_t>(sign | 0x7FFF)}});
    out.push_back({"pseudo-NaN", {0x4000000000000000, static_cast<std::uint16_t>(sign | 0x7FFF)}});
    out.push_back({"pseudo-NaN", {1, static_cast<std::uint16_t>(sign | 0x7FFF)}});
    out.push_back({"unnormal zero", {0, static_cast<std::uint16_t>(sign | 0x3FFF)}});
    out.push_back({"unnormal", {0x4000000000000000, static_cast<std::uint16_t>(sign | 0x4000)}});  // would be 1
    out.push_back({"unnormal", {0x6000000000000000, static_cast<std::uint16_t>(sign | 0x403D)}});  // 1.5 * 2^61
    out.push_back({"unnormal", {1, static_cast<std::uint16_t>(sign | 0x403E)}});                   // would be 1
    out.push_back({"unnormal", {0x7FFFFFFFFFFFFFFF, static_cast<std::uint16_t>(sign | 0x0001)}});
    out.push_back({"pseudo-denormal", {0x8000000000000000, sign}});
    out.push_back({"pseudo-denormal", {0xC000000000000001, sign}});
    out.push_back({"denormal", {1, sign}});
    out.push_back({"denormal", {0x7FFFFFFFFFFFFFFF, sign}});
  }
  return out;
}

// A random significand as TestFloat builds them: alternating runs of ones and zeros of random
// lengths, so that carries and ties are met far more often than with uniform bits.
inline std::uint64_t RandomRuns(std::mt19937_64& random, int width) {
  std::uint64_t bits = 0;
  bool ones = (random() & 1) != 0;
  for (int at = 0; at < width;) {
    const int run = 1 + static_cast<int>(random() % 16);
    for (int i = at; i < at + run && i < width; ++i) bits |= std::uint64_t{ones} << i;
    at += run;
    ones = !ones;
  }
  return bits;
}

// `count` patterns from `seed`: half uniform bit patterns, half normal values with an exponent
// mostly from -3 to 66 (where the integer result is decided) and run-structured significands.
template <typename Format>
std::vector<typename Format::Bits> RandomPatterns(std::uint64_t seed, std::size_t count) {
  std::mt19937_64 random(seed);
  std::vector<typename Format::Bits> out;
  out.reserve(count);
  constexpr int p = Format::Precision;
  for (std::size_t i = 0; i < count; ++i) {
    const bool negative = (random() & 1) != 0;
    if (i % 2 == 0) {
      const std::uint64_t bits = random();
      out.push_back(Format::Make(negative, static_cast<unsigned>(random() % (Format::MaxExponent + 1)), bits));
      continue;
    }
    const int k = random() % 8 != 0 ? -3 + static_cast<int>(random() % 70)
                                    : 1 - Format::Bias + static_cast<int>(random() % (Format::MaxExponent - 1));
    const std::uint64_t significand = TopBit<Format> | (RandomRuns(random, p - 1) & (TopBit<Format> - 1));
    out.push_back(Format::Make(negative, static_cast<unsigned>(k + Format::Bias), significand));
  }
  return out;
}
