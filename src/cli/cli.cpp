#include "cli/cli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/declared_files.h"
#include "cli/help_texts.h"
#include "cli/program.h"
#include "cli/progress_line.h"
#include "core/control_word.h"
#include "core/version.h"
#include "core/x87_fault.h"
#include "harness/isolation/checked_run.h"
#include "harness/report/output_file.h"

namespace {

// roundbench-cli --help: the commands one line each and where to read more, on one screen
// (--help-all prints the whole text, every command's options, outputs and examples, instead).
std::string TopLevelHelp(const std::string& program, const std::vector<std::unique_ptr<TCommand>>& commands) {
  std::string help = program +
                     ": validate, benchmark and rank x87 rounding routines, check\n"
                     "the x87 unit, and convert a value with them, from a terminal.\n";
  help += "Usage: " + program + " COMMAND [-o FILE] [-q] [OPTIONS] [ARGUMENTS]\n\nCommands:\n";
  std::size_t width = 0;
  for (const auto& command : commands) width = std::max(width, command->Help().name.size());
  for (const auto& command : commands) {
    const TCommandHelp& about = command->Help();
    help += "  " + about.name + std::string(width + 2 - about.name.size(), ' ') + about.summary + "\n";
  }
  help += R"(
Options:
  -h,--help      this summary; COMMAND --help: the options of one command
  --help-all     the whole text: every command's options, outputs and examples
  --version      print the version
Every command takes -o FILE (its output written to FILE) and -q (no warnings).

Exit status: 0 passed, 1 a validation failed (or what rank or compare refuse),
  2 unusable arguments or a routine that crashed or changed the x87 unit,
  3 the x87 unit itself does not round as the architecture defines.
More: COMMAND --help, --help-all, and the manual: man roundbench-cli
)";
  return help;
}

// Every command's output, the progress line, the exit statuses, then every command's examples.
std::string TopLevelFooter(const std::vector<std::unique_ptr<TCommand>>& commands) {
  std::string footer;
  for (const auto& command : commands) footer.append(command->Help().output).append("\n\n");
  footer.append("Progress:\n  ")
      .append(ProgressHelp)
      .append("\n\n")
      .append(FilesHelp)
      .append("\n\n")
      .append(ExitStatusHelp);
  for (const auto& command : commands) footer.append("\n\n").append(command->Help().examples);
  return footer;
}

// -o FILE: what the command prints on stdout is kept in memory (so that no child process of a
// loaded routine can flush a copy of it anywhere) and written to FILE once the command has ended,
// whatever its verdict; a command that fails with an error leaves FILE as it was.
template <typename Run>
int RunWithOutput(const std::string& path, Run run) {
  if (path.empty()) return run();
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
  WriteOutputFile(path, kept.str());
  return status;
}

}  // namespace

int RunRoundbenchCli(int argc, char** argv, const std::vector<TCandidateSource*>& sources) {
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
  for (auto make : {MakeValidateCommand, MakeBenchmarkCommand, MakeConvertCommand, MakeRankCommand, MakeCompareCommand,
                    MakeMergeCommand, MakeUnitCommand})
    commands.push_back(make(app));
  for (const auto& command : commands) {
    if (command->Help().runsCandidates)
      for (TCandidateSource* source : sources) source->AddOptions(command->Options());
    command->Options().add_flag("-q,--quiet", quiet, "No progress line and no warnings on stderr, errors only");
    WritesStandardOutputTo(
        command->Options().add_option("-o,--output", outputPath,
                                      "Write what the command prints on stdout to FILE instead, whole or not at all\n"
                                      "(a temporary file renamed into place once the command has ended)"));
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
          TRoutineSet candidates;
          if (command->Help().runsCandidates)
            for (TCandidateSource* source : sources) source->Contribute(candidates);
          return RunWithOutput(outputPath, [&] { return command->Run(candidates); });
        }
        ReportError("a command is required: validate, benchmark, convert, rank, compare, merge or unit (see --help)");
        return ExitUnusable;
      },
      [&](const CLI::App&) { return TopLevelHelp("roundbench-cli", commands); }};
  return RunProgram(program, app, argc, argv);
}
