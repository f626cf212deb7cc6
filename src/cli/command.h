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

// What the help says of a command besides its options.
struct TCommandHelp {
  std::string name;
  std::string description;  // the first lines of its --help
  // Its paragraph of the help, what it prints, and its examples; each starts with a heading line.
  std::string output;
  std::string examples;
  bool showsProgress = false;  // a progress line on stderr while it runs
  // It runs named candidates (validate, benchmark, convert, rank): the candidate sources add
  // their options to it.
  bool runsCandidates = false;
};

class TCommand {
 public:
  // Adds the command to `parent`, its help footer set: its output, the progress line when it
  // shows one, the exit statuses and its examples.
  TCommand(CLI::App& parent, TCommandHelp help);
  virtual ~TCommand() = default;
  TCommand(const TCommand&) = delete;
  TCommand& operator=(const TCommand&) = delete;

  // The subcommand that holds the command's options; parsed() tells whether it was chosen.
  CLI::App& Options() { return command_; }
  const TCommandHelp& Help() const { return help_; }
  // Runs the parsed command with the nameable candidates; returns the exit status.
  virtual int Run(const TCandidateSet& candidates) = 0;

 protected:
  CLI::App& command_;

 private:
  TCommandHelp help_;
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
