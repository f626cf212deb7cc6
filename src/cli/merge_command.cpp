// merge: the --json documents of the N shards of one run (validate --cases random --shard K/N, or
// validate --exhaustive --shard K/N) joined into the report of the whole run.
#include <CLI/CLI.hpp>

#include "cli/command.h"
#include "cli/declared_files.h"
#include "cli/help_texts.h"
#include "cli/verdict_output.h"
#include "harness/cases/case_junit.h"
#include "harness/cases/case_views.h"
#include "harness/exhaustive/exhaustive_junit.h"
#include "harness/exhaustive/exhaustive_views.h"
#include "harness/shards/shard_documents.h"

namespace {

const TCommandHelp MergeHelp{"merge", "join the --json parts of a sharded run into the whole run's report",
                             "Join the --json documents of the N shards of one run (validate --cases random\n"
                             "--shard K/N, or validate --exhaustive --shard K/N, K from 1 to N) into the report of\n"
                             "the whole run, as if it had run at once.",
                             std::string(MergeOutputHelp), std::string(MergeExamplesHelp)};

// Runs no conversion itself: the verdicts come from the documents alone, which is why Run ignores
// the candidate set it is given.
class TMergeCommand : public TCommand {
 public:
  explicit TMergeCommand(CLI::App& parent) : TCommand(parent, MergeHelp) {
    AddVerdictViewOptions(command_, views_);
    // Declaring the parts as files that are read lets the check before the run refuse an output
    // file that is also one of them, which would destroy a shard's result.
    ReadsFile(command_.add_option("PART", parts_, "The JSON documents of the shards, each once, in any order"))
        ->required();
  }

  int Run(const TRoutineSet&) override {
    const auto merged = MergeShardDocuments(parts_);
    // The merged value holds either an exhaustive run or a case run. Each branch passes the views
    // of its own type, in the order lines, JSON, JUnit. A further kind of run would need a branch
    // of its own, since std::get throws on any other alternative.
    if (const auto* exhaustive = std::get_if<TExhaustiveRun>(&merged))
      return PrintVerdictRun(*exhaustive, views_, ExhaustiveVerdictLines, ExhaustiveRunJson, ExhaustiveRunJUnit);
    return PrintVerdictRun(std::get<TCaseRunReport>(merged), views_, CaseReportLines, CaseReportJson, CaseRunJUnit);
  }

 private:
  TVerdictViews views_;
  std::vector<std::string> parts_;
};

}  // namespace

std::unique_ptr<TCommand> MakeMergeCommand(CLI::App& parent) { return std::make_unique<TMergeCommand>(parent); }
