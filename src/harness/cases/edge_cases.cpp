#include "harness/cases/edge_cases.h"

#include <algorithm>
#include <bit>

namespace {

// A binary format: significand bits p (the integer bit included), exponent bias, largest
// biased exponent (all ones: infinities and NaNs).
struct TFormat {
  TSweepWidth width;
  int precision;
  int bias;
  unsigned maxExponent;
};

TFormat FormatOf(TSweepWidth width) {
  switch (width) {
    case TSweepWidth::Extended:
      return {width, 64, 16383, 0x7FFF};
    case TSweepWidth::Double:
      return {width, 53, 1023, 0x7FF};
    case TSweepWidth::Single:
      break;
  }
  return {width, 24, 127, 0xFF};
}

// Packs a sign, a biased exponent and a significand. For Extended `significand` is all 64 bits
// with the explicit integer bit; for Double and Single its integer bit (bit p-1) is dropped.
TCaseOperand Pack(const TFormat& f, bool negative, unsigned biasedExponent, std::uint64_t significand) {
  if (f.width == TSweepWidth::Extended)
    return {significand, static_cast<std::uint16_t>((negative ? 0x8000u : 0u) | biasedExponent)};
  const int fractionBits = f.precision - 1;
  const std::uint64_t fraction = significand & ((std::uint64_t{1} << fractionBits) - 1);
  const int signBit = f.width == TSweepWidth::Double ? 63 : 31;
  return {(std::uint64_t{negative} << signBit) | (std::uint64_t{biasedExponent} << fractionBits) | fraction, 0};
}

// A finite normal value m * 2^(e - (p - 1)) with 2^(p-1) <= m < 2^p, and its neighbours.
struct TNormal {
  int exponent;  // unbiased: the value lies in [2^e, 2^(e+1))
  std::uint64_t significand;
};

std::uint64_t Top(const TFormat& f) { return std::uint64_t{1} << (f.precision - 1); }
std::uint64_t AllOnes(const TFormat& f) { return f.precision == 64 ? ~std::uint64_t{0} : (Top(f) << 1) - 1; }

TNormal NextUp(const TFormat& f, TNormal v) {
  if (v.significand == AllOnes(f)) return {v.exponent + 1, Top(f)};
  return {v.exponent, v.significand + 1};
}
TNormal NextDown(const TFormat& f, TNormal v) {
  if (v.significand == Top(f)) return {v.exponent - 1, AllOnes(f)};
  return {v.exponent, v.significand - 1};
}

class TEdgeList {
 public:
  explicit TEdgeList(TSweepWidth width) : f_(FormatOf(width)) {}

  void Add(bool negative, unsigned biasedExponent, std::uint64_t significand) {
    const TCaseOperand operand = Pack(f_, negative, biasedExponent, significand);
    if (std::ranges::find(cases_, operand) == cases_.end()) cases_.push_back(operand);
  }
  // Both signs.
  void AddBoth(unsigned biasedExponent, std::uint64_t significand) {
    Add(false, biasedExponent, significand);
    Add(true, biasedExponent, significand);
  }
  void AddNormal(TNormal v) {
    const int biased = v.exponent + f_.bias;
    if (biased >= 1 && static_cast<unsigned>(biased) < f_.maxExponent)
      AddBoth(static_cast<unsigned>(biased), v.significand);
  }
  void AddWithNeighbours(TNormal v) {
    AddNormal(NextDown(f_, v));
    AddNormal(v);
    AddNormal(NextUp(f_, v));
  }

  const TFormat& Format() const { return f_; }
  std::vector<TCaseOperand> Take() { return std::move(cases_); }

 private:
  TFormat f_;
  std::vector<TCaseOperand> cases_;
};

}  // namespace

std::vector<TCaseOperand> EdgeCases(TSweepWidth width) {
  TEdgeList list(width);
  const TFormat& f = list.Format();
  const bool extended = width == TSweepWidth::Extended;
  const std::uint64_t top = Top(f), ones = AllOnes(f);
  // The significand of a subnormal: the integer bit clear (Extended: that is a denormal).
  const std::uint64_t fractionOnes = ones & ~top;

  list.AddBoth(0, 0);
  list.AddBoth(0, 1);             // smallest subnormal
  list.AddBoth(0, fractionOnes);  // largest subnormal
  list.AddBoth(1, top);           // smallest normal

  for (int k = -2; k <= 66; ++k) list.AddWithNeighbours({k, top});

  // n + 0.5 lies in [2^e, 2^(e+1)) with its half bit at position p-2-e of the significand.
  for (int e = -1; e <= f.precision - 2; ++e) {
    const int halfBit = f.precision - 2 - e;
    if (e < 0) {
      list.AddWithNeighbours({e, top});  // 0.5
      continue;
    }
    const std::uint64_t lowest = std::uint64_t{1} << e, highest = (lowest << 1) - 1;
    for (std::uint64_t n : {lowest, lowest + 1, highest - 1, highest}) {
      if (n < lowest || n > highest) continue;
      list.AddWithNeighbours({e, (n << (halfBit + 1)) | (std::uint64_t{1} << halfBit)});
    }
  }

  list.AddBoth(f.maxExponent - 1, ones);  // largest finite
  list.AddBoth(f.maxExponent, top);       // infinity (Double and Single drop the integer bit)

  // NaNs: the quiet bit is the one below the integer bit.
  const std::uint64_t quiet = top >> 1;
  for (std::uint64_t payload : {std::uint64_t{0}, std::uint64_t{1}, quiet >> 1, quiet - 1})
    list.AddBoth(f.maxExponent, top | quiet | payload);
  for (std::uint64_t payload : {std::uint64_t{1}, quiet >> 1, quiet - 1}) list.AddBoth(f.maxExponent, top | payload);

  if (extended) {
    // Denormals (exponent 0, integer bit clear) besides the smallest and largest above.
    list.AddBoth(0, top >> 1);
    // Pseudo-denormals: exponent 0 with the integer bit set.
    for (std::uint64_t significand : {top, top | 1, ones}) list.AddBoth(0, significand);
    // Unnormals: a nonzero exponent with the integer bit clear; significand 0 is the unnormal zero.
    for (unsigned exponent : {1u, 0x3FFEu, 0x3FFFu, 0x403Du, 0x403Eu, 0x7FFEu})
      for (std::uint64_t significand : {std::uint64_t{0}, std::uint64_t{1}, top >> 1, fractionOnes})
        list.AddBoth(exponent, significand);
    // Pseudo-infinity and pseudo-NaNs: exponent all ones with the integer bit clear.
    for (std::uint64_t significand : {std::uint64_t{0}, std::uint64_t{1}, quiet, fractionOnes})
      list.AddBoth(f.maxExponent, significand);
  }
  return list.Take();
}

std::vector<TCaseOperand> EdgeCasesNear(TSweepWidth width, const std::vector<std::int64_t>& halves) {
  TEdgeList list(width);
  const TFormat& f = list.Format();
  for (const std::int64_t doubled : halves) {
    if (doubled == 0 || doubled == INT64_MIN) continue;
    // |doubled| / 2 = magnitude * 2^-1; its leading bit gives the exponent, and the significand
    // keeps the top p bits (cut below when the value has more: that and the next value up are
    // the two neighbours that the list adds anyway).
    const auto magnitude = static_cast<std::uint64_t>(doubled < 0 ? -doubled : doubled);
    const int leading = 63 - std::countl_zero(magnitude);
    const std::uint64_t significand = leading + 1 <= f.precision ? magnitude << (f.precision - 1 - leading)
                                                                 : magnitude >> (leading + 1 - f.precision);
    list.AddWithNeighbours({leading - 1, significand});
  }
  return list.Take();
}
