// The full exhaustive Single check of the built-in Single candidates: 2^32 patterns under each of
// the four rounding modes, over every core (or the count given as the first argument). Prints the
// time and throughput of each mode; the baseline in the same run is the reference checked against
// itself. Then the cost of checking the reference against the store model: each candidate's whole
// check again, without and with the model check, in 16 slices of the patterns taken in turn (the
// order of the two swapped from slice to slice), so that the load of a shared machine falls on
// both alike; the ratio of the two total times is the cost, in wall-clock time and in the CPU time
// of all threads (less disturbed when other work shares the cores). The same for the watched check
// of a loaded routine against the plain check of the same routine. Exit status 1 when any
// candidate disagrees, 3 when the reference disagrees with the model.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "core/candidates.h"
#include "harness/exhaustive/exhaustive_single.h"
#include "harness/sweeps/validation.h"

namespace {

const char* const ModeNames[] = {"nearest", "down", "up", "truncate"};

TExhaustiveSingleResult Run(std::string_view label, TRoundSingleFunction routine,
                            const TExhaustiveSingleOptions& options, double baseline, const char* baselineName) {
  const std::string name(label);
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
  for (const auto& candidate : SingleCandidates)
    passed = Run(candidate.label, candidate.routine, options, reference.seconds, "the reference's own time").Passed() &&
             passed;

  bool unitFaulty = false;
  // Each candidate's whole check twice, in 16 slices of the patterns taken in turn (the order of
  // the two swapped from slice to slice): `without` and `with` make the two forms of the options.
  using TForm = std::function<void(TExhaustiveSingleOptions&)>;
  const auto compare = [&](const char* what, const TForm& without, const TForm& with) {
    double allFirst = 0, allSecond = 0, allCpuFirst = 0, allCpuSecond = 0;
    constexpr std::uint64_t Slices = 16;
    for (const auto& candidate : SingleCandidates) {
      double times[2] = {0, 0}, cpu[2] = {0, 0};
      for (std::uint64_t slice = 0; slice < Slices; ++slice) {
        for (int turn = 0; turn < 2; ++turn) {
          const int form = (turn == 0) == (slice % 2 == 0) ? 1 : 0;
          TExhaustiveSingleOptions part = options;
          part.begin = slice * (SinglePatternCount / Slices);
          part.end = part.begin + SinglePatternCount / Slices;
          (form == 1 ? with : without)(part);
          const std::clock_t cpuStart = std::clock();
          const TExhaustiveSingleResult result = ValidateSingleExhaustive(candidate.routine, part);
          times[form] += result.seconds;
          cpu[form] += static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
          passed = result.Passed() && passed;
          unitFaulty = unitFaulty || result.UnitFaulty();
        }
      }
      std::printf("%-18s %s: %.2f s with it, %.2f s without it: %.2f x; CPU time %.1f s and %.1f s: %.2f x\n",
                  std::string(candidate.label).c_str(), what, times[1], times[0], times[1] / times[0], cpu[1], cpu[0],
                  cpu[1] / cpu[0]);
      allFirst += times[0];
      allSecond += times[1];
      allCpuFirst += cpu[0];
      allCpuSecond += cpu[1];
    }
    std::printf("%s, all candidates: %.2f x the time without it, %.2f x in CPU time%s\n", what, allSecond / allFirst,
                allCpuSecond / allCpuFirst, unitFaulty ? "; the reference disagreed with the model" : "");
    std::fflush(stdout);
  };
  // The reference against the store model on every pattern.
  compare(
      "model check", [](TExhaustiveSingleOptions& o) { o.checkModel = false; },
      [](TExhaustiveSingleOptions& o) { o.checkModel = true; });
  // A loaded routine's watched run: the reference alone on a reinitialised unit, then the routine
  // with the unit checked after every call, against the plain check of the same routine.
  compare(
      "unit watch", [](TExhaustiveSingleOptions& o) { o.checkModel = true; },
      [](TExhaustiveSingleOptions& o) { o.checkModel = o.watchUnit = true; });
  return unitFaulty ? 3 : passed ? 0 : 1;
}
