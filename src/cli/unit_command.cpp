// unit: the x87 unit this program runs on, checked against the exact models of every integer
// store and FRNDINT (unit_options.h holds the options and the run, shared with roundbench-unit).
#include <CLI/CLI.hpp>

#include "cli/command.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/unit_options.h"

namespace {

class TUnitCommand : public TCommand {
 public:
  explicit TUnitCommand(CLI::App& parent)
      : command_(*parent.add_subcommand("unit",
                                        "Check the x87 unit this program runs on against exact models of every\n"
                                        "integer store (FIST, FISTP, FISTTP at 16, 32 and 64 bits) and FRNDINT, on\n"
                                        "Single, Double and Extended operands, under all twelve control words")) {
    AddUnitOptions(command_, options_);
  }

  CLI::App& Options() override { return command_; }
  bool RunsCandidates() const override { return false; }
  std::string OutputHelp() const override { return UnitOutputHelp(); }
  std::string ExamplesHelp() const override { return UnitExamples("roundbench-cli unit"); }
  int Run(const TCandidateSet&) override { return RunUnit(options_); }

 private:
  CLI::App& command_;
  TUnitOptions options_;
};

}  // namespace

std::unique_ptr<TCommand> MakeUnitCommand(CLI::App& parent) {
  auto command = std::make_unique<TUnitCommand>(parent);
  SetCommandFooter(command->Options(), command->OutputHelp(), command->ExamplesHelp(), false);
  return command;
}
