#include "cli/program.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <set>

#include "cli/declared_files.h"
#include "core/errors.h"

namespace {

std::string& ProgramName() {
  static std::string name = "roundbench-cli";
  return name;
}

bool warningsSilenced = false;

// The help or the version; RunProgram checks that it was written.
int PrintInformation(const std::string& text) {
  std::cout << text;
  return ExitPassed;
}

// An option given with an empty value ("--cases-file $FILE" with FILE unset) is refused rather
// than taken as not given: the run would otherwise say what it did not do. So is an empty file
// argument (merge's PART), named as the help names it, a hidden option by its type. Other
// arguments judge their text themselves (an empty LABEL is unknown, convert's VALUE no number).
void RefuseEmptyValues(const CLI::App& app) {
  for (const CLI::Option* option : app.get_options()) {
    if (option->count() == 0 || (option->get_positional() && !NamesFiles(option))) continue;
    const std::string name = option->get_group().empty() ? option->get_type_name() : option->get_name();
    for (const std::string& value : option->results())
      if (value.empty()) throw TWorkbenchError(name + ": the value is empty");
  }
  for (const CLI::App* command : app.get_subcommands()) RefuseEmptyValues(*command);
}

// The help's "Needs:" and "Excludes:" lists in the order the options were added: CLI11 keeps them
// in sets ordered by address, which any change to what the program allocates would reorder.
class TDeclaredOrderFormatter : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
    Number(app);
    return CLI::Formatter::make_help(app, std::move(name), mode);
  }

  std::string make_option_opts(const CLI::Option* option) const override {
    std::string opts = CLI::Formatter::make_option_opts(option);
    const std::string lists = " " + get_label(option->get_needs().empty() ? "Excludes" : "Needs") + ":";
    if (option->get_needs().empty() && option->get_excludes().empty()) return opts;
    opts.erase(opts.rfind(lists));
    Append(opts, "Needs", option->get_needs());
    Append(opts, "Excludes", option->get_excludes());
    return opts;
  }

 private:
  // Every option of `app` and of its commands by its place among them.
  void Number(const CLI::App* app) const {
    for (const CLI::Option* option : app->get_options()) order_.emplace(option, order_.size());
    for (const CLI::App* command : app->get_subcommands([](const CLI::App*) { return true; })) Number(command);
  }

  void Append(std::string& opts, const std::string& label, const std::set<CLI::Option*>& options) const {
    if (options.empty()) return;
    std::vector<const CLI::Option*> listed(options.begin(), options.end());
    std::ranges::sort(listed, {}, [this](const CLI::Option* option) { return order_.at(option); });
    opts += " " + get_label(label) + ":";
    for (const CLI::Option* option : listed) opts += " " + option->get_name();
  }

  mutable std::map<const CLI::Option*, std::size_t> order_;
};

// `formatter` for the help of `app` and of each of its commands.
void UseFormatter(CLI::App& app, const std::shared_ptr<CLI::Formatter>& formatter) {
  app.formatter(formatter);
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) UseFormatter(*command, formatter);
}

int Parse(const TProgram& program, CLI::App& app, int argc, char** argv) {
  try {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (program.prepare) program.prepare(arguments);
    std::ranges::reverse(arguments);  // CLI11 takes them last first
    app.parse(arguments);
  } catch (const CLI::CallForHelp&) {
    // Without a command, --help is the program's summary (or describes every command).
    if (!app.get_subcommands().empty()) return PrintInformation(app.help());
    return PrintInformation(program.summaryHelp ? program.summaryHelp(app) : app.help("", CLI::AppFormatMode::All));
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
  return -1;
}

int Run(const TProgram& program, CLI::App& app, int argc, char** argv) {
  if (const int parsed = Parse(program, app, argc, argv); parsed >= 0) return parsed;
  try {
    RefuseEmptyValues(app);
    CheckDeclaredFiles(app);
    return program.run();
  } catch (const TRoutineDisagreement& refusal) {
    // A finding, not an error of the input: the status of a validation that failed.
    ReportError(refusal.what());
    return ExitValidationFailed;
  } catch (const TWorkbenchError& error) {
    // Unusable input, what a part refused, or a fault outside a probe's own handling.
    ReportError(error.what());
    return ExitUnusable;
  } catch (const nlohmann::json::exception& error) {
    // A document read back (merge, compare) with content of a kind no reader of it expected.
    ReportError(std::string("a JSON document holds what this program did not write: ") + error.what());
    return ExitUnusable;
  }
}

}  // namespace

void ReportError(std::string_view message) {
  std::cout.flush();
  std::cerr << ProgramName() << ": " << message << '\n';
}

void ReportWarning(std::string_view warning) {
  if (!warningsSilenced) ReportError("warning: " + std::string(warning));
}

void SilenceWarnings() { warningsSilenced = true; }

int RunProgram(const TProgram& program, CLI::App& app, int argc, char** argv) {
  ProgramName() = program.name;
  UseFormatter(app, std::make_shared<TDeclaredOrderFormatter>());
  int status = Run(program, app, argc, argv);
  // Lines a script was to read that never arrived (a full disk) are not a success, the help and
  // the version included; nor is an error or a warning that could not be written.
  if (!std::cout.flush()) {
    ReportError("cannot write the output to stdout");
    status = ExitUnusable;
  }
  if (std::fflush(stderr) != 0 || std::ferror(stderr) || !std::cerr) return ExitUnusable;
  return status;
}
