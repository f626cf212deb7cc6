// The unit check's speed, as ratios measured in one run over every core (or the count of threads
// given as the first argument):
//  - the edge cases of every operation and width under all twelve control words, every pass
//    (the unmasked and stack cases too, each work item in a process of its own; the goal: at most
//    0.5 s on 15 cores), against the same probes run bare, without a model or a judgement, as the
//    baseline;
//  - the random check per store executed (each probe executes one store or FRNDINT) against
//    validate --cases random on the same count (a Double candidate and the reference checked
//    against the store model: two stores per case), the goal being at least half its rate. The
//    random cases run through the batch probes; the edge cases through one probe each.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "core/candidates.h"
#include "core/control_word.h"
#include "harness/cases/case_check.h"
#include "harness/unit/unit_cases.h"
#include "harness/unit/unit_check.h"
#include "harness/unit/x87_probe.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every edge case's probes as the check runs them (twelve words and the stale-flags pass), bare.
double BareEdgeProbes(unsigned threads, std::uint64_t& probes) {
  struct TJob {
    TX87Operation operation;
    TSweepWidth width;
  };
  std::vector<TJob> jobs;
  for (TX87Operation operation : AllX87Operations)
    for (TSweepWidth width : AllWidths) jobs.push_back({operation, width});
  std::atomic<std::size_t> next{0};
  std::atomic<std::uint64_t> count{0}, sink{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t)
    workers.emplace_back([&] {
      std::uint64_t done = 0, sum = 0;
      for (std::size_t j; (j = next.fetch_add(1)) < jobs.size();) {
        const TX87ProbeFunction probe = ProbeFunction(jobs[j].width, jobs[j].operation);
        for (const TCaseOperand& operand : UnitEdgeCases(jobs[j].operation, jobs[j].width))
          for (unsigned rounding = 0; rounding < 4; ++rounding)
            for (unsigned pass = 0; pass < 4; ++pass) {
              TX87Probe p{};
              p.controlWord = UnitControlWord(pass == 1 ? pcDouble : pass == 2 ? pcSingle : pcExtended, rounding);
              p.staleFlags = pass == 3 ? 0x3F : 0;
              p.mxcsr = UnitMxcsr(rounding, done);
              p.options = ProbeUsesSse;
              std::memcpy(p.operand, &operand.bits, 8);
              std::memcpy(p.operand + 8, &operand.signExponent, 2);
              std::memset(p.destination, 0xA5, sizeof p.destination);
              probe(&p);
              sum += p.statusWord + p.destination[8];
              ++done;
            }
      }
      count += done;
      sink += sum;
    });
  for (auto& worker : workers) worker.join();
  probes = count;
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned threads = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10))
                                    : std::max(1u, std::thread::hardware_concurrency());
  StartupInitialise();

  TUnitSettings edges;
  edges.count = 0;
  edges.threads = threads;
  std::uint64_t bareProbes = 0;
  const double bare = BareEdgeProbes(threads, bareProbes);
  const TUnitReport edgeReport = RunUnitCheck(edges);
  std::uint64_t probes = 0;
  for (const TUnitGroup& g : edgeReport.groups) probes += g.probes;
  std::printf(
      "edge cases, %zu groups x 12 control words, every pass, %u threads: %.3f s "
      "(goal: at most 0.5 s on 15 cores), %llu probes; bare probes %.3f s (%llu); ratio %.2f  %s\n",
      edgeReport.groups.size(), threads, edgeReport.seconds, static_cast<unsigned long long>(probes), bare,
      static_cast<unsigned long long>(bareProbes), edgeReport.seconds / bare,
      edgeReport.Conforms() ? "conforms" : "DOES NOT CONFORM");

  // The same count of random cases: per operation and width for the unit check, per candidate
  // for validate --cases random.
  constexpr std::uint64_t Count = 2'000'000;
  TUnitSettings random;
  random.edges = false;
  random.count = Count;
  random.threads = threads;
  const TUnitReport randomReport = RunUnitCheck(random);
  std::uint64_t randomProbes = 0;
  for (const TUnitGroup& g : randomReport.groups) randomProbes += g.probes;
  const double unitRate = static_cast<double>(randomProbes) / randomReport.seconds;
  // validate's run is short beside the unit check's: its best of five, so that a moment of a
  // busy machine does not flatter the ratio.
  TCaseCheckResult validate{};
  double validateRate = 0;
  for (int round = 0; round < 5; ++round) {
    const TCaseCheckResult run = CheckCases(RoundDoubleTern2, RandomCases(TSweepWidth::Double, 1, 0, Count),
                                            {pcExtended, rmNearest, false, threads, false});
    const double rate = 2.0 * static_cast<double>(run.checked) / run.seconds;
    if (rate > validateRate) {
      validateRate = rate;
      validate = run;
    }
  }
  std::printf(
      "random check, %llu cases per operation and width: %.2f s, %.1f M stores/s; validate --cases "
      "random, %llu cases: %.2f s, %.1f M stores/s (2 a case); ratio %.2f (goal: at least 0.5)  %s\n",
      static_cast<unsigned long long>(Count), randomReport.seconds, unitRate / 1e6,
      static_cast<unsigned long long>(validate.checked), validate.seconds, validateRate / 1e6, unitRate / validateRate,
      randomReport.Conforms() ? "conforms" : "DOES NOT CONFORM");
  return edgeReport.Conforms() && randomReport.Conforms() ? 0 : 1;
}
