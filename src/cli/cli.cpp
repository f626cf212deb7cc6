#include "cli/cli.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/declared_files.h"
#include "cli/program.h"
#include "cli/progress_line.h"
#include "cli/top_level_help.h"
#include "cli/usage_error.h"
#include "core/control_word.h"
#include "core/version.h"
#include "core/x87_fault.h"
#include "harness/isolation/checked_run.h"
#include "harness/machine/cpu_affinity.h"
#include "harness/report/output_file.h"

namespace {

// Every command's output, the progress line, the exit statuses, then every command's examples.
std::string TopLevelFooter(const std::vector<std::unique_ptr<TCommand>>& commands) {
  std::string footer;
  for (const auto& command : commands) footer.append(command->OutputHelp()).append("\n\n");
  footer.append("Progress:\n  ")
      .append(ProgressHelp)
      .append("\n\n")
      .append(FilesHelp)
      .append("\n\n")
      .append(ExitStatusHelp);
  for (const auto& command : commands) footer.append("\n\n").append(command->ExamplesHelp());
  return footer;
}

// -o FILE: what the command prints on stdout is kept in memory (so that no child process of a
// loaded routine can flush a copy of it anywhere) and written to FILE once the command has ended,
// whatever its verdict; a command that fails with an error leaves FILE as it was.
template <typename Run>
int RunWithOutput(const std::string& path, Run run) {
  if (path.empty()) return run();
  CheckWritable(path);
  std::ostringstream kept;
  std::streambuf* const terminal = std::cout.rdbuf(kept.rdbuf());
  int status;
  try {
    status = run();
  } catch (...) {
    std::cout.rdbuf(terminal);
    throw;
  }
  std::cout.rdbuf(terminal);
  TOutputFile file(path);
  file.Stream() << kept.str();
  file.Commit();
  return status;
}

int RunCommandLine(int argc, char** argv, const std::vector<TCandidateSource*>& sources) {
  std::string outputPath;
  bool quiet = false;
  // The process starts as the workbench does: fault handler first, then the start-up word.
  // What a loaded routine writes to its child process's stdout is a warning here.
  SetRoutineOutputSink([](const std::string& notice) { ReportWarning(notice); });
  InstallX87FaultHandler();
  StartupInitialise();

  CLI::App app{
      "roundbench-cli: validate, benchmark and rank the workbench's x87 rounding candidates,\n"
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
  for (const auto& command : commands) {
    if (command->RunsCandidates())
      for (TCandidateSource* source : sources) source->AddOptions(command->Options());
    command->Options().add_flag("-q,--quiet", quiet, "No progress line and no warnings on stderr, errors only");
    WritesStandardOutputTo(
        command->Options()
            .add_option("-o,--output", outputPath,
                        "Write what the command prints on stdout to FILE instead, whole or not at all\n"
                        "(a temporary file renamed into place once the command has ended)")
            ->type_name("FILE"));
  }
  // Set once the commands exist: a command copies its parent's footer when it is created.
  app.footer(TopLevelFooter(commands));

  TProgram program{
      "roundbench-cli", MarkCompareSides,
      [&]() -> int {
        if (quiet) {
          TProgressLine::Silence();
          SilenceWarnings();
        }
        for (const auto& command : commands) {
          if (!command->Options().parsed()) continue;
          TCandidateSet candidates;
          if (command->RunsCandidates())
            for (TCandidateSource* source : sources) source->Contribute(candidates);
          return RunWithOutput(outputPath, [&] { return command->Run(candidates); });
        }
        ReportError("a command is required: validate, benchmark, convert, rank, compare, merge or unit (see --help)");
        return ExitUnusable;
      },
      TopLevelHelp};
  return RunProgram(program, app, argc, argv);
}

}  // namespace

void PinForTiming(std::optional<int> cpu) {
  if (!cpu) return;
  try {
    PinToCpu(*cpu);
  } catch (const TWorkbenchError& refused) {
    throw TUsageError(std::string("--cpu: ") + refused.what());
  }
}

int RunRoundbenchCli(int argc, char** argv, const std::vector<TCandidateSource*>& sources) {
  return RunCommandLine(argc, argv, sources);
}
