#include "cli/cli.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/declared_files.h"
#include "cli/program.h"
#include "cli/usage_error.h"
#include "core/control_word.h"
#include "core/version.h"
#include "core/x87_fault.h"
#include "harness/isolation/checked_run.h"
#include "harness/machine/cpu_affinity.h"

namespace {

// Every command's output, the progress line, the exit statuses, then every command's examples.
std::string TopLevelFooter(const std::vector<std::unique_ptr<TCommand>>& commands) {
  std::string footer;
  for (const auto& command : commands) footer.append(command->OutputHelp()).append("\n\n");
  footer.append("Progress:\n  ").append(ProgressHelp).append("\n\n").append(FilesHelp).append("\n\n").append(ExitStatusHelp);
  for (const auto& command : commands) footer.append("\n\n").append(command->ExamplesHelp());
  return footer;
}

int RunCommandLine(int argc, char** argv, const std::vector<TCandidateSource*>& sources) {
  // The process starts as the workbench does: fault handler first, then the start-up word.
  // What a loaded routine writes to its child process's stdout is a warning here.
  SetRoutineOutputSink([](const std::string& notice) { ReportWarning(notice); });
  InstallX87FaultHandler();
  StartupInitialise();

  CLI::App app{"roundbench-cli: validate, benchmark and rank the workbench's x87 rounding candidates,\n"
               "compare benchmark results, and convert a value with them, from a terminal.",
               "roundbench-cli"};
  app.set_help_all_flag("--help-all", "Print the help of every command and exit");
  app.set_version_flag("--version", std::string("roundbench-cli ") + RoundbenchVersion, "Print the version and exit");

  std::vector<std::unique_ptr<TCommand>> commands;
  commands.push_back(MakeValidateCommand(app));
  commands.push_back(MakeBenchmarkCommand(app));
  commands.push_back(MakeConvertCommand(app));
  commands.push_back(MakeRankCommand(app));
  commands.push_back(MakeCompareCommand(app));
  commands.push_back(MakeMergeCommand(app));
  commands.push_back(MakeUnitCommand(app));
  for (const auto& command : commands)
    if (command->RunsCandidates())
      for (TCandidateSource* source : sources) source->AddOptions(command->Options());
  // Set once the commands exist: a command copies its parent's footer when it is created.
  app.footer(TopLevelFooter(commands));

  TProgram program{"roundbench-cli", MarkCompareSides, [&]() -> int {
    for (const auto& command : commands) {
      if (!command->Options().parsed()) continue;
      TCandidateSet candidates;
      if (command->RunsCandidates())
        for (TCandidateSource* source : sources) source->Contribute(candidates);
      return command->Run(candidates);
    }
    ReportError("a command is required: validate, benchmark, convert, rank, compare, merge or unit (see --help)");
    return ExitUnusable;
  }};
  return RunProgram(program, app, argc, argv);
}

}  // namespace

void PinForTiming(std::optional<int> cpu) {
  if (!cpu) return;
  if (auto refused = PinToCpu(*cpu)) throw TUsageError("--cpu: " + *refused);
}

int RunRoundbenchCli(int argc, char** argv, const std::vector<TCandidateSource*>& sources) {
  return RunCommandLine(argc, argv, sources);
}
