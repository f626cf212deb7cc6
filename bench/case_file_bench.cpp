// Case files at scale, end to end, against `wc -l` on the same file in the same run (the time to
// read the file at all): --write of 20 million random Double cases, validate --cases-file of one
// candidate on that file in the page cache, and the peak resident memory of the reading at 20
// and 100 million cases. Each ratio is the median of rounds that alternate the two commands, so
// that a change of the machine's speed reaches both.
//   bench_case_files [CASES]   (default 20000000; the memory is also measured at 5 x CASES)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "run_process.h"

namespace {

struct TRun {
  double seconds;
  long peakKilobytes;
};

// Runs the command with its output discarded and returns its time and peak resident memory.
TRun Run(const std::vector<std::string>& command) {
  TProcessOptions options;
  options.discardOutput = options.searchPath = true;
  const TProcessResult run = RunProcess(command[0], {command.begin() + 1, command.end()}, options);
  if (run.exitStatus != 0) {
    std::fprintf(stderr, "%s failed (status %d, signal %d)\n", command[0].c_str(), run.exitStatus, run.signal);
    std::exit(2);
  }
  return {run.seconds, run.peakKilobytes};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct TRatio {
  double seconds, baseline;
  long peakKilobytes;
};

// `rounds` alternations of the command and `wc -l` on `file`; `before` runs untimed before each
// round of the command (removing the file it writes).
TRatio Alternate(const std::vector<std::string>& command, const std::string& file, int rounds,
                 const std::function<void()>& before = {}) {
  std::vector<double> timed, counted;
  long peak = 0;
  for (int r = 0; r < rounds; ++r) {
    if (before) before();
    const TRun run = Run(command);
    timed.push_back(run.seconds);
    peak = std::max(peak, run.peakKilobytes);
    counted.push_back(Run({"wc", "-l", file}).seconds);
  }
  return {Median(timed), Median(counted), peak};
}

void Print(const char* what, const TRatio& r, const char* goal) {
  std::printf("%-58s %7.3f s, wc -l %6.3f s: %5.2f x wc -l (goal %s), peak %6.1f MB\n", what, r.seconds, r.baseline,
              r.seconds / r.baseline, goal, static_cast<double>(r.peakKilobytes) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t cases = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20000000;
  const std::string cli = ROUNDBENCH_CLI;
  const auto dir =
      std::filesystem::temp_directory_path() / ("roundbench-case-file-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "double.txt").string(), large = (dir / "large.txt").string();
  const auto write = [&](const std::string& path, std::uint64_t count) {
    return std::vector<std::string>{cli,      "validate", "--cases", "random", "--count",        std::to_string(count),
                                    "--seed", "3",        "--write", path,     "RoundDoubleIbis"};
  };
  const int rounds = 5;
  const TRatio written = Alternate(write(file, cases), file, rounds, [&] { std::filesystem::remove(file); });
  const std::string n = std::to_string(cases / 1000000) + " M";
  Print(("--write of " + n + " random Double cases").c_str(), written, "<= 5");
  Run({"cat", file});  // in the page cache
  const TRatio read = Alternate({cli, "validate", "--cases-file", file, "RoundDoubleIbis"}, file, rounds);
  Print(("validate --cases-file, " + n + " cases, one candidate").c_str(), read, "<= 5");
  std::filesystem::remove(file);

  Run(write(large, 5 * cases));
  const TRatio largeRead = Alternate({cli, "validate", "--cases-file", large, "RoundDoubleIbis"}, large, 1);
  Print(("validate --cases-file, " + std::to_string(5 * cases / 1000000) + " M cases (memory goal <= 64 MB)").c_str(),
        largeRead, "-");
  std::filesystem::remove_all(dir);
  return 0;
}
