// A command of roundbench-cli: its options on a CLI11 subcommand of its own, its part of the
// help, and its run once the command line has been parsed.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_candidates.h"

namespace CLI {
class App;
}

class TCommand {
 public:
  virtual ~TCommand() = default;
  // The subcommand that holds the command's options; parsed() tells whether it was chosen.
  virtual CLI::App& Options() = 0;
  // True for the commands that run named candidates (validate, benchmark, rank): the candidate
  // sources add their options to these.
  virtual bool RunsCandidates() const = 0;
  // Its paragraph of the help: what it prints, then examples. Each starts with a heading line.
  virtual std::string OutputHelp() const = 0;
  virtual std::string ExamplesHelp() const = 0;
  // Runs the parsed command with the nameable candidates; returns the exit status.
  virtual int Run(const TCandidateSet& candidates) = 0;
};

std::unique_ptr<TCommand> MakeValidateCommand(CLI::App& parent);
std::unique_ptr<TCommand> MakeBenchmarkCommand(CLI::App& parent);
std::unique_ptr<TCommand> MakeConvertCommand(CLI::App& parent);
std::unique_ptr<TCommand> MakeRankCommand(CLI::App& parent);
std::unique_ptr<TCommand> MakeCompareCommand(CLI::App& parent);
std::unique_ptr<TCommand> MakeUnitCommand(CLI::App& parent);
// compare BASE... -- NEW...: the "--" that parts the two sides, which the option parser would
// drop, becomes this option before parsing (MarkCompareSides, on the arguments after the
// program's name).
inline constexpr std::string_view CompareNewSideOption = "--new-side";
void MarkCompareSides(std::vector<std::string>& arguments);
std::unique_ptr<TCommand> MakeMergeCommand(CLI::App& parent);
