// The options of validate: the control word and the views, the sweeps', the exhaustive run's
// (--exhaustive, --stride) and the case runs' (--cases edges|random with --count and --seed,
// --cases-file, --flags, --write, --shard), and the runs they ask for besides the sweeps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli_candidates.h"
#include "cli/verdict_output.h"
#include "core/control_settings.h"
#include "harness/cases/case_check.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

struct TValidateOptions {
  TControlChoice control = StartupControlChoice();
  bool matrix = false, verbose = false, sweepsOnly = false;
  TVerdictViews views;
  unsigned threads = 0;  // 0: one per CPU the job was given
  bool exhaustive = false;
  std::uint64_t stride = 1;
  std::string cases;  // "edges" or "random"; empty without --cases
  std::uint64_t count = 1000000;
  std::uint64_t seed = 1;
  std::string casesFile;
  std::string flags;  // "invalid" (also when empty) or "all"
  std::string write;
  std::string writeFormat;                                      // "roundbench" (also when empty) or "testfloat"
  std::string shard;                                            // "K/N"; of a random or an exhaustive run
  std::uint64_t maxDisagreements = DefaultListedDisagreements;  // 0: all
  std::vector<std::string> labels;
  // The options whose presence matters, not only their value: --rounding must agree with a case
  // file's rounding; --count and --seed choose random cases.
  const CLI::Option* rounding = nullptr;
  const CLI::Option* countOption = nullptr;
  const CLI::Option* seedOption = nullptr;

  // One control word, or all twelve with --matrix.
  std::vector<TControlChoice> Controls() const;
};

// Adds the options to validate, with what excludes what.
void AddValidateOptions(CLI::App& validate, TValidateOptions& options);

// The case run (--cases or --cases-file) and the exhaustive run (--exhaustive) the options ask
// for over the labels named, printed; each returns the exit status.
int RunCaseValidation(const TValidateOptions& options, const TRoutineSet& candidates);
int RunExhaustiveValidation(const TValidateOptions& options, const TRoutineSet& candidates);
