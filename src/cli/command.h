// A command of roundbench-cli: its options on a CLI11 subcommand of its own, its part of the
// help, and its run once the command line has been parsed; and the options and help texts that
// several commands share.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_candidates.h"
#include "cli/help_texts.h"
#include "core/control_settings.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

// What the help says of a command besides its options.
struct TCommandHelp {
  std::string name;
  std::string summary;      // its line in the summary of --help, in the words a newcomer looks for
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
  virtual int Run(const TRoutineSet& candidates) = 0;

 protected:
  CLI::App& command_;

 private:
  TCommandHelp help_;
};

struct TControlOptions {
  CLI::Option* precision;
  CLI::Option* rounding;
};

// --precision and --rounding, checked against the names of the settings lists, into `control`
// (which holds the start-up settings until they are given).
TControlOptions AddControlOptions(CLI::App& command, TControlChoice& control);

inline constexpr std::string_view ProgressHelp =
    "While a run goes on, a progress line is shown on stderr when stderr is a terminal\n"
    "  (benchmark and rank: when stdout is one too), with the time left for benchmark and rank.";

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
