#include "cli/declared_files.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <map>

#include "cli/program.h"
#include "core/errors.h"
#include "harness/report/output_file.h"

namespace {

struct TDeclaration {
  bool output = false;
  bool folder = false;
  bool takesReportsPlace = false;
  bool standardOutput = false;  // WritesStandardOutputTo
  bool namedInRefusal = false;  // WritesPageFile
  // ReadsFolder, WritesFolder: the names of the files in the folder.
  std::function<std::vector<std::string>(const std::string& folder)> names;
};

// An output file to check before the run: its path, and the option to name when it cannot be
// written (empty: the path alone says which).
struct TWritable {
  std::string option;
  std::string path;
};

std::map<const CLI::Option*, TDeclaration>& Declarations() {
  static std::map<const CLI::Option*, TDeclaration> declarations;
  return declarations;
}

// An option (not an argument, which the help names) takes a FILE or a DIR.
CLI::Option* Declare(CLI::Option* option, TDeclaration declaration) {
  if (!option->get_positional()) option->type_name(declaration.folder ? "DIR" : "FILE");
  Declarations()[option] = std::move(declaration);
  return option;
}

// Every file of the parsed commands, in the order of their options, and whether the report
// still goes to standard output.
void Collect(const CLI::App& app, std::vector<TRunFile>& files, std::vector<TWritable>& writable, bool& reportOnStdout,
             std::string& reportName) {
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
        if (d.output && path != "-") writable.push_back({d.namedInRefusal ? name : "", path});
        if (d.output && d.takesReportsPlace && path == "-") reportOnStdout = false;
      } else {
        for (const std::string& file : d.names(path))
          files.push_back({name, (std::filesystem::path(path) / file).string(), d.output});
      }
    }
  }
  for (const CLI::App* command : app.get_subcommands()) Collect(*command, files, writable, reportOnStdout, reportName);
}

}  // namespace

CLI::Option* ReadsFile(CLI::Option* option) { return Declare(option, {}); }

CLI::Option* ReadsFolder(CLI::Option* option, std::function<std::vector<std::string>(const std::string&)> names) {
  return Declare(option, {false, true, false, false, false, std::move(names)});
}

CLI::Option* WritesFile(CLI::Option* option, bool takesReportsPlace) {
  return Declare(option, {true, false, takesReportsPlace, false, false, {}});
}

CLI::Option* WritesPageFile(CLI::Option* option) { return Declare(option, {true, false, false, false, true, {}}); }

CLI::Option* WritesStandardOutputTo(CLI::Option* option) {
  return Declare(option, {true, false, false, true, false, {}});
}

CLI::Option* WritesFolder(CLI::Option* option, std::function<std::vector<std::string>()> names) {
  return Declare(option, {true, true, false, false, false, [names](const std::string&) { return names(); }});
}

bool NamesFiles(const CLI::Option* option) { return Declarations().contains(option); }

void CheckDeclaredFiles(const CLI::App& app) {
  std::vector<TRunFile> files;
  std::vector<TWritable> writable;
  bool reportOnStdout = true;
  std::string reportName = "the report lines";
  Collect(app, files, writable, reportOnStdout, reportName);
  if (reportOnStdout) files.insert(files.begin(), {reportName, "-", true});
  CheckDistinctFiles(files);
  for (const auto& [option, path] : writable) {
    if (option.empty())
      CheckWritable(path);
    else
      NamingOption(option, [&] { CheckWritable(path); });
  }
}
