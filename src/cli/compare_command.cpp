// compare: parses BASE and NEW, compares their files (harness/ranking/file_comparison.h) and
// prints the comparison, a line per run; --fail-above turns a run slower by more than PCT% into
// exit status 1.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/declared_files.h"
#include "cli/help_texts.h"
#include "cli/option_kinds.h"
#include "cli/program.h"
#include "harness/ranking/compare_views.h"

namespace {

const TCommandHelp CompareHelp{"compare",
                               "compare rank or benchmark documents made at different times",
                               "Compare the runs of JSON documents of `benchmark --repeat N --json`\n"
                               "or `rank --json`, measured on the same machine under the same control\n"
                               "word: BASE NEW, or BASE... -- NEW... with several runs of each side.",
                               std::string(CompareOutputHelp),
                               std::string(CompareExamplesHelp),
                               false,
                               false};

// CLI11 fills the members during parsing through the references bound in the constructor, so the
// object must live until Run has ended.
class TCompareCommand : public TCommand {
 public:
  explicit TCompareCommand(CLI::App& parent) : TCommand(parent, CompareHelp) {
    ReadsFile(command_.add_option("BASE", base_, "The earlier JSON document(s); before -- when there are several"))
        ->required();
    // What the files after "--" become (MarkCompareSides); not typed by the user.
    ReadsFile(command_.add_option(std::string(CompareNewSideOption), next_))->group("")->type_name("NEW");
    AddNumberOption(command_, "--fail-above", failAbove_, "PCT", 0.0, 1e6,
                    "Exit with status 1 when a run got slower by more than PCT percent");
  }

  int Run(const TRoutineSet&) override {
    // No NEW side was marked, so exactly two files are needed and the last becomes NEW: `compare
    // a.json b.json` leaves base_ {a.json} and next_ {b.json}. Three files without "--" are
    // refused, as nothing tells where the sides part.
    if (next_.empty()) {
      if (base_.size() != 2)
        throw TWorkbenchError("compare: give BASE NEW, or BASE... -- NEW... (got " + std::to_string(base_.size()) +
                              " files and no --)");
      // Copied before pop_back, which destroys the element that back() refers to.
      next_ = {base_.back()};
      base_.pop_back();
    }
    const TFileComparison comparison = CompareFiles(base_, next_, failAbove_);
    PrintLines(CompareLines(comparison));
    return ComparisonFailed(comparison) ? ExitValidationFailed : ExitPassed;
  }

 private:
  std::vector<std::string> base_, next_;
  // Empty unless --fail-above is given, which keeps "no limit" distinct from a limit of 0 percent.
  std::optional<double> failAbove_;
};

}  // namespace

// Must run before CLI11 sees the arguments. `compare a b -- c` becomes `compare a b --new-side c`,
// so a and b go to base_ and c to next_.
void MarkCompareSides(std::vector<std::string>& arguments) {
  // The first argument without a leading dash is taken as the command; for another command the
  // arguments stay untouched, "--" included.
  const auto command = std::ranges::find_if(arguments, [](const std::string& a) { return !a.starts_with("-"); });
  if (command == arguments.end() || *command != "compare") return;
  // The search starts at the command and stops at the first "--"; a later one is left as it is.
  const auto separator = std::find(command, arguments.end(), "--");
  if (separator != arguments.end()) *separator = std::string(CompareNewSideOption);
}

std::unique_ptr<TCommand> MakeCompareCommand(CLI::App& parent) { return std::make_unique<TCompareCommand>(parent); }
