// The options of validate's case runs: --cases edges|random with --count and --seed, --cases-file,
// --flags, --write and --shard, and the run they ask for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_candidates.h"
#include "core/control_settings.h"
#include "harness/cases/case_check.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

struct TCaseOptions {
  std::string cases;  // "edges" or "random"; empty without --cases
  std::uint64_t count = 1000000;
  std::uint64_t seed = 1;
  std::string flags;  // "invalid" (also when empty) or "all"
  std::string write;
  std::string writeFormat;  // "roundbench" (also when empty) or "testfloat"
  std::string casesFile;
  std::string shard;                                            // "K/N"; also taken by --exhaustive
  bool countGiven = false, seedGiven = false;                   // --count, --seed on the command line
  unsigned threads = 0;                                         // --threads; 0: one per CPU the job was given
  std::uint64_t maxDisagreements = DefaultListedDisagreements;  // --max-disagreements; 0: all

  bool Active() const { return !cases.empty() || !casesFile.empty(); }
  // An option of the case runs given to a run of another kind, which would ignore it.
  void RefuseWithoutCases() const;
};

struct TCaseOptionLinks {
  CLI::Option* matrix;
  CLI::Option* verbose;
  CLI::Option* exhaustive;
  CLI::Option* sweepsOnly;
};

// Adds the options to validate, with what excludes what.
void AddCaseOptions(CLI::App& validate, TCaseOptions& options, const TCaseOptionLinks& links);

// The validate command's help on the case runs: its output paragraph and example lines.
extern const std::string_view CaseOutputHelp;
extern const std::string_view CaseExamples;

// The case run the options ask for, over the labels named (default: the default run's
// candidates) under `controls`. `roundingGiven`: --rounding was on the command line, so it must
// agree with a case file's rounding. `junit`: --junit FILE, or empty.
int RunCaseValidation(const std::vector<std::string>& labels, const TCandidateSet& candidates,
                      const TCaseOptions& options, const std::vector<TControlChoice>& controls, bool matrix,
                      bool roundingGiven, bool json, const std::string& junit);
