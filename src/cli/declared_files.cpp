#include "cli/declared_files.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <map>

#include "cli/usage_error.h"
#include "core/errors.h"
#include "harness/report/output_file.h"

namespace {

struct TDeclaration {
  bool output = false;
  bool folder = false;
  bool takesReportsPlace = false;
  bool standardOutput = false;                      // WritesStandardOutputTo
  std::string suffix;                               // ReadsFolder
  std::function<std::vector<std::string>()> names;  // WritesFolder
};

std::map<const CLI::Option*, TDeclaration>& Declarations() {
  static std::map<const CLI::Option*, TDeclaration> declarations;
  return declarations;
}

CLI::Option* Declare(CLI::Option* option, TDeclaration declaration) {
  Declarations()[option] = std::move(declaration);
  return option;
}

// Every file of the parsed commands, in the order of their options, and whether the report
// still goes to standard output.
void Collect(const CLI::App& app, std::vector<TRunFile>& files, bool& reportOnStdout, std::string& reportName) {
  for (const CLI::Option* option : app.get_options()) {
    if (option->count() == 0) continue;
    if (option->get_name() == "--json") reportName = "--json";
    const auto found = Declarations().find(option);
    if (found == Declarations().end()) continue;
    const TDeclaration& d = found->second;
    const std::string name = option->get_name();
    for (const std::string& path : option->results()) {
      if (path.empty()) continue;
      if (d.standardOutput && path == "-") continue;
      if (!d.folder) {
        files.push_back({name, path, d.output});
        if (d.output && d.takesReportsPlace && path == "-") reportOnStdout = false;
      } else if (d.output) {
        for (const std::string& file : d.names())
          files.push_back({name, (std::filesystem::path(path) / file).string(), true});
      } else {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(path, error))
          if (entry.path().string().ends_with(d.suffix)) files.push_back({name, entry.path().string(), false});
      }
    }
  }
  for (const CLI::App* command : app.get_subcommands()) Collect(*command, files, reportOnStdout, reportName);
}

}  // namespace

CLI::Option* ReadsFile(CLI::Option* option) { return Declare(option, {}); }

CLI::Option* ReadsFolder(CLI::Option* option, std::string suffix) {
  return Declare(option, {false, true, false, false, std::move(suffix), {}});
}

CLI::Option* WritesFile(CLI::Option* option, bool takesReportsPlace) {
  return Declare(option, {true, false, takesReportsPlace, false, {}, {}});
}

CLI::Option* WritesStandardOutputTo(CLI::Option* option) {
  TDeclaration declaration{true, false, false, true, {}, {}};
  return Declare(option, declaration);
}

CLI::Option* WritesFolder(CLI::Option* option, std::function<std::vector<std::string>()> names) {
  return Declare(option, {true, true, false, false, {}, std::move(names)});
}

bool NamesFiles(const CLI::Option* option) { return Declarations().contains(option); }

void CheckDeclaredFiles(const CLI::App& app) {
  std::vector<TRunFile> files;
  bool reportOnStdout = true;
  std::string reportName = "the report lines";
  Collect(app, files, reportOnStdout, reportName);
  if (reportOnStdout) files.insert(files.begin(), {reportName, "-", true});
  try {
    CheckDistinctFiles(files);
  } catch (const TWorkbenchError& error) {
    throw TUsageError(error.what());
  }
}
