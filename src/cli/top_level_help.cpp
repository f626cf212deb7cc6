/*
 * Builds the summary as one string: a heading and usage line from the app's own name, a table of
 * its commands, then a fixed text on options and exit statuses. The table takes its rows from the
 * app and only their wording from CommandSummaries, so a command registered later appears without
 * a change here.
 */
#include "cli/top_level_help.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>
#include <string_view>

namespace {

// One line each, in the words a newcomer looks for; a command missing here shows the first line
// of its own description.
const std::map<std::string_view, std::string_view> CommandSummaries{
    {"validate", "check routines against the reference: sweeps, cases, case files"},
    {"benchmark", "time routines as the window's buttons do; --repeat N for intervals"},
    {"convert", "the probe: a value through the routines of its width, with flags"},
    {"rank", "rank routines by interleaved short trials, as ratios to a baseline"},
    {"compare", "compare rank or benchmark documents made at different times"},
    {"merge", "join the --json parts of a sharded run into the whole run's report"},
    {"unit", "check the x87 unit itself against exact models of its stores"},
};

// Without a line break find returns npos, and substr then gives the whole text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

std::string TopLevelHelp(const CLI::App& app) {
  std::string help = app.get_name() +
                     ": validate, benchmark and rank x87 rounding routines, check\n"
                     "the x87 unit, and convert a value with them, from a terminal.\n";
  help += "Usage: " + app.get_name() + " COMMAND [-o FILE] [-q] [OPTIONS] [ARGUMENTS]\n\nCommands:\n";
  // The filter that accepts everything matters: without one, CLI11 returns the commands found on
  // the command line, and here there are none.
  const std::vector<const CLI::App*> commands = app.get_subcommands([](const CLI::App*) { return true; });
  std::size_t width = 0;
  // The longest name sets the column, which also keeps the padding below from going under zero:
  // with "benchmark" (9) the longest, "unit" is followed by 9 + 2 - 4 = 7 spaces.
  for (const CLI::App* command : commands) width = std::max(width, command->get_name().size());
  for (const CLI::App* command : commands) {
    const auto known = CommandSummaries.find(command->get_name());
    const std::string summary =
        known != CommandSummaries.end() ? std::string(known->second) : FirstLine(command->get_description());
    help += "  " + command->get_name() + std::string(width + 2 - command->get_name().size(), ' ') + summary + "\n";
  }
  // The raw string opens with a line break, which makes the blank line after the table. Its
  // statuses are written out by hand and have to follow the Exit constants of program.h.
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
