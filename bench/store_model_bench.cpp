// The store model's own speed on one core: ModelStoreDouble, ModelStoreExtended and
// ModelStoreSingle on random operands, in-range and out-of-range apart, against the baseline of
// the same operands stored by the x87 itself through CallStoreDouble/Extended/Single (the
// reference, invalid exception masked), in the same run. Prints the fastest of five repetitions
// of each as nanoseconds and million cases per second, and the model's time as a ratio of the
// unit's.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <random>
#include <vector>

#include "core/control_word.h"
#include "core/round_unit.h"
#include "core/x87_store_call.h"
#include "core/x87_store_model.h"

namespace {

constexpr std::size_t Cases = 1 << 20;
constexpr int Repetitions = 5;

// Seconds per case of the fastest repetition of `run` over all cases; `sink` keeps the results.
template <typename Run>
double FastestPerCase(Run run) {
  double best = 1e9;
  for (int r = 0; r < Repetitions; ++r) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    best = std::min(best, elapsed.count() / Cases);
  }
  return best;
}

volatile std::int64_t Sink;

template <typename Bits, typename Model, typename Unit>
void Measure(const char* name, const std::vector<Bits>& operands, Model model, Unit unit) {
  const double modelTime = FastestPerCase([&] {
    // A quarter of the cases under each rounding control, one control at a time as a run has it.
    std::int64_t sum = 0;
    for (unsigned rounding : {rmNearest, rmDown, rmUp, rmTruncate})
      for (std::size_t i = rounding * (Cases / 4); i < (rounding + 1) * (Cases / 4); ++i) {
        const TStoreOutcome outcome = model(operands[i], rounding);
        sum += outcome.result + outcome.invalid + outcome.inexact;
      }
    Sink = sum;
  });
  LoadControlWord(static_cast<std::uint16_t>(StartupControlWord | 0x0001));
  const double unitTime = FastestPerCase([&] {
    std::int64_t sum = 0;
    for (const Bits& bits : operands) {
      const TStoreOutcome outcome = unit(bits);
      sum += outcome.result + outcome.invalid + outcome.inexact;
    }
    Sink = sum;
  });
  LoadControlWord(StartupControlWord);
  std::printf("%-22s model %6.2f ns (%7.1f M cases/s)   x87 through CallStore %6.2f ns   model/x87 %.3f\n", name,
              modelTime * 1e9, 1e-6 / modelTime, unitTime * 1e9, modelTime / unitTime);
}

// A random Double with its unbiased exponent drawn from [low, high].
std::vector<std::uint64_t> Doubles(std::mt19937_64& random, int low, int high) {
  std::vector<std::uint64_t> out(Cases);
  for (auto& bits : out) {
    const auto exponent = static_cast<std::uint64_t>(1023 + low + static_cast<int>(random() % (high - low + 1)));
    bits = (random() & 0x800FFFFFFFFFFFFF) | (exponent << 52);
  }
  return out;
}

}  // namespace

int main() {
  std::mt19937_64 random(11);
  const auto doubleUnit = [](std::uint64_t bits) { return CallStoreDouble(ReferenceRoundDouble, bits); };
  Measure("Double in range", Doubles(random, -3, 62), ModelStoreDouble, doubleUnit);
  Measure("Double out of range", Doubles(random, 63, 1024), ModelStoreDouble, doubleUnit);
  std::vector<std::uint64_t> uniform(Cases);
  for (auto& bits : uniform) bits = random();
  Measure("Double uniform bits", uniform, ModelStoreDouble, doubleUnit);

  std::vector<TExtendedBits> extendeds(Cases);
  for (auto& bits : extendeds)
    bits = {random() | 0x8000000000000000, static_cast<std::uint16_t>((random() & 0x8000) | (16380 + random() % 70))};
  Measure("Extended near range", extendeds, ModelStoreExtended,
          [](const TExtendedBits& bits) { return CallStoreExtended(ReferenceRoundExtended, &bits); });

  std::vector<std::uint32_t> singles(Cases);
  for (auto& bits : singles) bits = static_cast<std::uint32_t>(random());
  Measure("Single uniform bits", singles, ModelStoreSingle,
          [](std::uint32_t bits) { return CallStoreSingle(ReferenceRoundSingle, bits); });
  return 0;
}
