// The options of the unit check and its run from the command line, shared by the `unit`
// command of roundbench-cli and by roundbench-unit, the static program that is that command
// alone (so nothing here needs the candidates, the loader or Qt).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

struct TUnitOptions {
  bool json = false;
  bool tap = false;
  bool failOnFixed = false;
  std::string junit;
  std::string knownFailures;
  std::string writeDir;
  std::string reproducersDir;
  std::string casesDir;
  bool noEdges = false;
  std::uint64_t count = 10000;
  std::uint64_t seed = 1;
  std::string shard;
  std::vector<std::string> operations;
  std::vector<std::string> widths;
  unsigned threads = 0;
};

void AddUnitOptions(CLI::App& app, TUnitOptions& options);

// Runs the check as the options ask, prints its report and returns the exit status. Throws
// TWorkbenchError for unusable input (a malformed known-failures or case file, an output that
// cannot be written).
int RunUnit(const TUnitOptions& options);

// The help's paragraphs: the output, the exit statuses, the examples. `program` is how the
// examples start ("roundbench-cli unit" or "roundbench-unit").
std::string UnitOutputHelp();
std::string UnitExitStatusHelp();
std::string UnitExamples(std::string_view program);
