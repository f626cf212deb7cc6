// The cost of one isolated run of a routine (a child process with its pipes, its process group,
// the check for processes the routine left and the result's way back) against the bare fork and
// wait it is built on, in the same run: rounds alternate the two so that a change of the
// machine's speed reaches both, and the ratio is the median of the rounds'.
//   bench_isolated_run [RUNS PER ROUND]   (default 200; 9 rounds)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "harness/isolation/isolated_run.h"

namespace {

using TClock = std::chrono::steady_clock;

double SecondsOf(int runs, void (*run)()) {
  const auto start = TClock::now();
  for (int i = 0; i < runs; ++i) run();
  return std::chrono::duration<double>(TClock::now() - start).count() / runs;
}

void BareFork() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
}

void Isolated() {
  const TIsolated<std::string> run = RunIsolated<std::string>([] { return std::string("done"); }, 60);
  if (!run.result) {
    std::fprintf(stderr, "the isolated run failed: %s\n", run.failure.value_or("").c_str());
    std::exit(2);
  }
}

double Median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
  std::vector<double> ratios, isolated, bare;
  for (int round = 0; round < 9; ++round) {
    bare.push_back(SecondsOf(runs, BareFork));
    isolated.push_back(SecondsOf(runs, Isolated));
    ratios.push_back(isolated.back() / bare.back());
  }
  std::printf("isolated run %.3f ms, bare fork and wait %.3f ms: %.2f x (median of 9 rounds of %d)\n",
              Median(isolated) * 1e3, Median(bare) * 1e3, Median(ratios), runs);
}
