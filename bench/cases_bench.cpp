// Random Double cases with the model check over every core (or the count given as the first
// argument): a candidate against the reference, the reference against the store model. Prints
// the cases per second for the random mix, for in-range values only and for out-of-range values
// only (beyond 2^64, infinities, NaNs), each against a baseline measured in the same run: the
// same cases, made the same way on as many threads, through the reference alone, no candidate
// and no model. The invalid flag is compared (validate's default); --flags all, which clears the
// precision flag after every inexact case, is measured on the mix next, and last the mix with the
// unit checked after every call of the candidate, as for a routine loaded from outside.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/candidates.h"
#include "core/control_word.h"
#include "core/x87_store_call.h"
#include "harness/cases/case_check.h"
#include "harness/cases/random_cases.h"

namespace {

constexpr std::uint64_t Count = 400'000'000;
constexpr std::uint64_t Seed = 2026;

// Random cases folded into a range by their exponent field, the sign and significand kept.
TCaseSource Folded(bool inRange) {
  TCaseSource source = RandomCases(TSweepWidth::Double, Seed, 0, Count);
  source.fill = [inRange](std::uint64_t first, std::span<TCaseOperand> out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
      const std::uint64_t bits = RandomCase(TSweepWidth::Double, Seed, first + i).bits;
      const std::uint64_t exponent = (bits >> 52) & 0x7FF;
      // In range: exponents 0 to 1085 (below 2^63). Out of range: 1087 (2^64) to 2047.
      const std::uint64_t folded = inRange ? exponent % 1086 : 1087 + exponent % 961;
      out[i].bits = (bits & 0x800FFFFFFFFFFFFFu) | (folded << 52);
    }
  };
  return source;
}

// The baseline: the same cases on `threads` threads, each converted once by the reference.
double Baseline(const TCaseSource& source, unsigned threads) {
  std::atomic<std::uint64_t> next{0};
  std::atomic<std::int64_t> sink{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t)
    workers.emplace_back([&] {
      LoadControlWord(MaskedControlWord(pcExtended, rmNearest));
      std::vector<TCaseOperand> block(4096);
      std::vector<TStoreOutcome> outcomes(block.size());
      std::int64_t sum = 0;
      for (std::uint64_t b; (b = next.fetch_add(block.size())) < source.count;) {
        const std::span<TCaseOperand> cases(block.data(), std::min<std::uint64_t>(block.size(), source.count - b));
        source.fill(b, cases);
        CallStoreDoubleBatch(ReferenceRoundDouble, cases.data(), sizeof(TCaseOperand), cases.size(), outcomes.data(),
                             StoreInvalidFlag);
        for (std::size_t i = 0; i < cases.size(); ++i) sum += outcomes[i].result;
      }
      sink += sum;
    });
  for (auto& worker : workers) worker.join();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count();
}

bool Report(const char* name, const TCaseSource& source, unsigned threads, bool flagsAll = false,
            bool checkUnit = false) {
  const double baseline = Baseline(source, threads);
  const TCaseCheckResult result =
      CheckCases(RoundDoubleTern2, source, {pcExtended, rmNearest, flagsAll, threads, checkUnit});
  std::printf(
      "%-14s %llu cases on %u threads: %6.2f s, %7.1f M cases/s; baseline (reference only) %6.2f s, "
      "%7.1f M/s; ratio %.2f  %s\n",
      name, static_cast<unsigned long long>(result.checked), result.threads, result.seconds,
      result.checked / result.seconds / 1e6, baseline, source.count / baseline / 1e6, result.seconds / baseline,
      result.Passed() && result.UnitAgreed() ? "agreed" : "DISAGREED");
  std::fflush(stdout);
  return result.Passed() && result.UnitAgreed();
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned threads = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10))
                                    : std::max(1u, std::thread::hardware_concurrency());
  bool agreed = Report("random mix", RandomCases(TSweepWidth::Double, Seed, 0, Count), threads);
  agreed = Report("in range", Folded(true), threads) && agreed;
  agreed = Report("out of range", Folded(false), threads) && agreed;
  agreed = Report("mix, all flags", RandomCases(TSweepWidth::Double, Seed, 0, Count), threads, true) && agreed;
  agreed = Report("mix, checked", RandomCases(TSweepWidth::Double, Seed, 0, Count), threads, false, true) && agreed;
  return agreed ? 0 : 1;
}
