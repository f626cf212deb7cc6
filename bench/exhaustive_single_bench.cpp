// The full exhaustive Single check of the built-in Single candidates: 2^32 patterns under each of
// the four rounding modes, over every core (or the count given as the first argument). Prints the
// time and throughput of each mode; the baseline in the same run is the reference checked against
// itself. Each candidate then runs twice more, without and with the check of the reference against
// the store model, and the ratio of the two times is the cost of the model check. Exit status 1
// when any candidate disagrees, 3 when the reference disagrees with the model.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/candidates.h"
#include "harness/exhaustive_single.h"
#include "harness/validation.h"

namespace {

const char* const ModeNames[] = {"nearest", "down", "up", "truncate"};

TExhaustiveSingleResult Run(std::string_view label, TRoundSingleFunction routine,
                            const TExhaustiveSingleOptions& options, double baseline, const char* baselineName) {
  const std::string name = std::string(label) + (options.checkModel ? "+model" : "");
  const TExhaustiveSingleResult result = ValidateSingleExhaustive(routine, options);
  for (const auto& mode : result.modes) {
    std::printf("%-18s %-8s %10llu checked  %6.2f s  %7.1f M/s", name.c_str(), ModeNames[mode.rounding],
                static_cast<unsigned long long>(mode.checked), mode.seconds, mode.ValuesPerSecond() / 1e6);
    if (mode.first)
      std::printf("  first disagreement 0x%08X: reference %lld, candidate %lld", mode.first->pattern,
                  static_cast<long long>(mode.first->reference), static_cast<long long>(mode.first->candidate));
    if (mode.firstUnitFault)
      std::printf("  %llu unit faults, the first at 0x%08X: reference %lld, model %lld",
                  static_cast<unsigned long long>(mode.unitFaults), mode.firstUnitFault->pattern,
                  static_cast<long long>(mode.firstUnitFault->reference),
                  static_cast<long long>(mode.firstUnitFault->model.result));
    std::printf("\n");
  }
  std::printf("%-18s all four %10llu checked  %6.2f s on %u threads", name.c_str(),
              static_cast<unsigned long long>(result.Checked()), result.seconds, result.threads);
  if (baseline > 0) std::printf("  (%.2f x %s)", result.seconds / baseline, baselineName);
  std::printf("  %s\n", std::string(VerdictText(result.Passed())).c_str());
  std::fflush(stdout);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  TExhaustiveSingleOptions options;
  if (argc > 1) options.threads = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
  if (argc > 2) options.stride = std::strtoull(argv[2], nullptr, 10);
  options.checkModel = false;
  const TExhaustiveSingleResult reference = Run(ReferenceSingleLabel, ReferenceRoundSingle, options, 0, "");
  bool passed = reference.Passed();
  bool unitFaulty = false;
  double withoutModel = 0, withModel = 0;
  for (const auto& candidate : SingleCandidates) {
    options.checkModel = false;
    const TExhaustiveSingleResult plain =
        Run(candidate.label, candidate.routine, options, reference.seconds, "the reference's own time");
    options.checkModel = true;
    const TExhaustiveSingleResult checked =
        Run(candidate.label, candidate.routine, options, plain.seconds, "the time without the model check");
    passed = plain.Passed() && checked.Passed() && passed;
    unitFaulty = unitFaulty || checked.UnitFaulty();
    withoutModel += plain.seconds;
    withModel += checked.seconds;
  }
  std::printf("model check, all candidates: %.2f s with it, %.2f s without it: %.2f x\n", withModel, withoutModel,
              withModel / withoutModel);
  return unitFaulty ? 3 : passed ? 0 : 1;
}
