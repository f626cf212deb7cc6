#include "cli/cli.h"

#include <nlohmann/json.hpp>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/progress.h"
#include "cli/top_level_help.h"
#include "core/control_word.h"
#include "core/errors.h"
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
  footer.append("Progress:\n  ").append(ProgressHelp).append("\n\n").append(ExitStatusHelp);
  for (const auto& command : commands) footer.append("\n\n").append(command->ExamplesHelp());
  return footer;
}

// Lines a script was to read that never arrived (a full disk) are not a success: `status`
// once stdout has taken everything, 2 otherwise.
int FinishOutput(int status) {
  if (std::cout.flush()) return status;
  ReportError("cannot write the output to stdout");
  return ExitUnusable;
}

// The help or the version; RunRoundbenchCli checks that it was written.
int PrintInformation(const std::string& text) {
  std::cout << text;
  return ExitPassed;
}

}  // namespace

void ReportError(std::string_view message) {
  std::cout.flush();
  std::cerr << "roundbench-cli: " << message << '\n';
}

namespace {
// -q: warnings are not shown (they stay in the records, and so in --json).
bool quiet = false;
}  // namespace

void ReportWarning(std::string_view warning) {
  if (!quiet) ReportError("warning: " + std::string(warning));
}

bool PinForTiming(std::optional<int> cpu) {
  if (!cpu) return true;
  if (auto refused = PinToCpu(*cpu)) {
    ReportError("--cpu: " + *refused);
    return false;
  }
  return true;
}

namespace {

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
  for (const auto& command : commands) {
    if (command->RunsCandidates())
      for (TCandidateSource* source : sources) source->AddOptions(command->Options());
    command->Options().add_flag("-q,--quiet", quiet, "No progress line and no warnings on stderr, errors only");
    command->Options()
        .add_option("-o,--output", outputPath,
                    "Write what the command prints on stdout to FILE instead, whole or not at all\n"
                    "(a temporary file renamed into place once the command has ended)")
        ->type_name("FILE");
  }
  // Set once the commands exist: a command copies its parent's footer when it is created.
  app.footer(TopLevelFooter(commands));

  try {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    MarkCompareSides(arguments);
    std::ranges::reverse(arguments);  // CLI11 takes them last first
    app.parse(arguments);
  } catch (const CLI::CallForHelp&) {
    // Without a command, --help is the summary of the commands; with one, that command's help.
    return PrintInformation(app.get_subcommands().empty() ? TopLevelHelp(app) : app.help());
  } catch (const CLI::CallForAllHelp&) {
    return PrintInformation(app.help("", CLI::AppFormatMode::All));
  } catch (const CLI::CallForVersion& version) {
    return PrintInformation(version.what() + std::string("\n"));
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return app.exit(error);
    // One line: the message names the option and what it takes.
    ReportError(error.what());
    return ExitUnusable;
  }

  if (quiet) TProgress::Silence();
  try {
    for (const auto& command : commands) {
      if (!command->Options().parsed()) continue;
      TCandidateSet candidates;
      if (command->RunsCandidates())
        for (TCandidateSource* source : sources) source->Contribute(candidates);
      return RunWithOutput(outputPath, [&] { return command->Run(candidates); });
    }
    ReportError("a command is required: validate, benchmark, convert, rank, compare, merge or unit (see --help)");
    return ExitUnusable;
  } catch (const TWorkbenchError& error) {
    // Unusable input (TUsageError), what a part refused, or a fault outside the probe's own
    // handling.
    ReportError(error.what());
    return ExitUnusable;
  } catch (const nlohmann::json::exception& error) {
    // A document read back (merge, compare) with content of a kind no reader of it expected.
    ReportError(std::string("a JSON document holds what this program did not write: ") + error.what());
    return ExitUnusable;
  }
}

}  // namespace

int RunRoundbenchCli(int argc, char** argv, const std::vector<TCandidateSource*>& sources) {
  // The help and the version included; nor is an error or a warning that could not be written.
  const int status = FinishOutput(RunCommandLine(argc, argv, sources));
  if (std::fflush(stderr) != 0 || std::ferror(stderr) || !std::cerr) return ExitUnusable;
  return status;
}
