// The full exhaustive Single check of the built-in Single candidates: 2^32 patterns under each of
// the four rounding modes, over every core (or the count given as the first argument). Prints the
// time and throughput of each mode; the baseline in the same run is the reference checked against
// itself. Exit status 1 when any candidate disagrees.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/candidates.h"
#include "harness/exhaustive_single.h"

namespace {

const char* const ModeNames[] = {"nearest", "down", "up", "truncate"};

bool Run(const char* label, TRoundSingleFunction routine, const TExhaustiveSingleOptions& options, double baseline,
         double* seconds) {
  const TExhaustiveSingleResult result = ValidateSingleExhaustive(routine, options);
  for (const auto& mode : result.modes) {
    std::printf("%-18s %-8s %10llu checked  %6.2f s  %7.1f M/s", label, ModeNames[mode.rounding],
                static_cast<unsigned long long>(mode.checked), mode.seconds, mode.ValuesPerSecond() / 1e6);
    if (mode.first)
      std::printf("  first disagreement 0x%08X: reference %lld, candidate %lld", mode.first->pattern,
                  static_cast<long long>(mode.first->reference), static_cast<long long>(mode.first->candidate));
    std::printf("\n");
  }
  std::printf("%-18s all four %10llu checked  %6.2f s on %u threads", label,
              static_cast<unsigned long long>(result.Checked()), result.seconds, result.threads);
  if (baseline > 0) std::printf("  (%.2f x the reference's own time)", result.seconds / baseline);
  std::printf("  %s\n", result.Passed() ? "Passed" : "Failed");
  std::fflush(stdout);
  *seconds = result.seconds;
  return result.Passed();
}

}  // namespace

int main(int argc, char** argv) {
  TExhaustiveSingleOptions options;
  if (argc > 1) options.threads = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
  if (argc > 2) options.stride = std::strtoull(argv[2], nullptr, 10);
  double baseline = 0;
  double seconds = 0;
  bool passed = Run("RoundSingleRTL", ReferenceRoundSingle, options, 0, &baseline);
  for (const auto& candidate : SingleCandidates)
    passed = Run(std::string(candidate.label).c_str(), candidate.routine, options, baseline, &seconds) && passed;
  return passed ? 0 : 1;
}
