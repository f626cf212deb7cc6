// The options of the unit check and its run from the command line, shared by the `unit`
// command of roundbench-cli and by roundbench-unit, the static program that is that command
// alone (so nothing here needs the candidates, the loader or Qt).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "harness/unit/unit_check.h"

namespace CLI {
class App;
}

struct TUnitOptions {
  // What the options set of the check as they are (count, seed, threads, the files and folders);
  // the rest from their texts below once they are parsed.
  TUnitSettings settings;
  TUnitOptions() { settings.count = 10000; }
  bool json = false;
  bool tap = false;
  std::string junit;
  std::string reproducersDir;
  bool noEdges = false;
  std::string shard;
  std::vector<std::string> operations;
  std::vector<std::string> widths;
};

// What the check does: the first lines of its help in both programs.
inline constexpr std::string_view UnitCheckDescription =
    "Check the x87 unit this program runs on against exact models of every\n"
    "integer store (FIST, FISTP, FISTTP at 16, 32 and 64 bits) and FRNDINT, on\n"
    "Single, Double and Extended operands, under all twelve control words";

void AddUnitOptions(CLI::App& app, TUnitOptions& options);

// Runs the check as the options ask, prints its report and returns the exit status. Throws
// TWorkbenchError for unusable input (a malformed known-failures or case file, an output that
// cannot be written).
int RunUnit(const TUnitOptions& options);

// The help's examples (UnitExamplesHelp, cli/help_texts.h) as `program` starts them
// ("roundbench-unit").
std::string UnitExamples(std::string_view program);
