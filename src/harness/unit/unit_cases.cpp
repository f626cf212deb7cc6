#include "harness/unit/unit_cases.h"

#include <algorithm>

#include "harness/cases/edge_cases.h"

std::vector<TCaseOperand> UnitEdgeCases(TX87Operation operation, TSweepWidth width) {
  std::vector<TCaseOperand> cases = EdgeCases(width);
  const unsigned bits = StoreBits(operation);
  if (StoresBcd(operation)) {
    // Every digit count: 10^k - 1, 10^k - 0.5, 10^k and 10^k + 0.5 (in halves), up to the largest
    // 18-digit value and one past it.
    std::vector<std::int64_t> powers;
    for (std::int64_t p = 10; p <= 1000000000000000000; p *= 10) powers.insert(powers.end(), {2 * p - 2, 2 * p - 1, 2 * p, 2 * p + 1});
    for (const TCaseOperand& operand : EdgeCasesNear(width, powers))
      if (std::ranges::find(cases, operand) == cases.end()) cases.push_back(operand);
    return cases;
  }
  if (bits != 16 && bits != 32) return cases;
  const std::int64_t range = std::int64_t{1} << bits;  // twice 2^(n-1)
  for (const TCaseOperand& operand : EdgeCasesNear(width, {range - 2, range - 1, range, range + 1, range + 2}))
    if (std::ranges::find(cases, operand) == cases.end()) cases.push_back(operand);
  return cases;
}

TLoadOutcome ModelLoad(TSweepWidth width, const TCaseOperand& operand) {
  switch (width) {
    case TSweepWidth::Extended: return ModelLoadExtended(ExtendedBitsOf(operand));
    case TSweepWidth::Double: return ModelLoadDouble(operand.bits);
    case TSweepWidth::Single: break;
  }
  return ModelLoadSingle(static_cast<std::uint32_t>(operand.bits));
}
