// unit: the x87 unit this program runs on, checked against the exact models of every integer
// store and FRNDINT (unit_options.h holds the options and the run, shared with roundbench-unit).
#include <CLI/CLI.hpp>

#include "cli/command.h"
#include "cli/help_texts.h"
#include "cli/unit_options.h"

namespace {

class TUnitCommand : public TCommand {
 public:
  explicit TUnitCommand(CLI::App& parent)
      : TCommand(parent,
                 {"unit", "check the x87 unit itself against exact models of its stores",
                  std::string(UnitCheckDescription), std::string(UnitOutputHelp), std::string(UnitExamplesHelp)}) {
    AddUnitOptions(command_, options_);
  }

  int Run(const TRoutineSet&) override { return RunUnit(options_); }

 private:
  TUnitOptions options_;
};

}  // namespace

std::unique_ptr<TCommand> MakeUnitCommand(CLI::App& parent) { return std::make_unique<TUnitCommand>(parent); }
