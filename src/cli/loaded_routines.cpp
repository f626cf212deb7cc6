/*
 * Turns --load requests into candidates. AddOptions may be called for several commands, which then
 * share one request list and one time limit, and it remembers each command. After parsing,
 * Contribute loads the routines, makes them the default candidates and uses NamedLabels to warn
 * about those that will not run. It has to come after parsing, since the requests and labels are
 * empty before.
 */
#include "cli/loaded_routines.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "cli/option_kinds.h"
#include "cli/program.h"

void TLoadedRoutines::AddOptions(CLI::App& command) {
  commands_.push_back(&command);
  // Without allow_extra_args(false) a vector option would also take the words after its value: in
  // "--load ./a.so:f:single RoundX", RoundX must remain a LABEL.
  command
      .add_option("--load", requests_,
                  "Load the routine SYMBOL of WIDTH (extended, double or single;\n"
                  "System V calling convention) from the shared object PATH and run it\n"
                  "as a candidate labelled LABEL (default SYMBOL; no white space,\n"
                  "control character or ':'), so that two builds of one routine can\n"
                  "run side by side; repeatable. Without LABELs the loaded routines\n"
                  "run instead of the seven (benchmark: after the three reference runs;\n"
                  "rank: with the reference of each width); one the LABELs leave out is\n"
                  "warned about. A PATH without '/' is a file in the current directory.\n"
                  "Each run of a loaded routine is checked after every call and runs in\n"
                  "a child process of its own; every process the routine starts (also\n"
                  "one that calls setsid) is ended with the run; what it writes to\n"
                  "stdout is counted (a warning on stderr), never mixed into the output")
      ->type_name("PATH:SYMBOL:WIDTH[:LABEL]")
      ->allow_extra_args(false);
  // The upper bound, 86400 seconds, is one day; 0 is refused, so it cannot be used to switch the
  // limit off.
  RequireNumberIn(command.add_option("--time-limit", limitSeconds_,
                                     "Stop a loaded routine's validation, case run or timed run after N\n"
                                     "seconds (default " +
                                         std::to_string(DefaultIsolatedSeconds) +
                                         "); each runs in a child process of its own.\n"
                                         "rank: the trials run in one child process; each trial of a loaded\n"
                                         "routine is stopped after N seconds"),
                  1, 86400)
      ->type_name("N");
}

void TLoadedRoutines::Contribute(TRoutineSet& set) {
  std::vector<TRoutine> loaded;
  for (const std::string& request : requests_) {
    // One routine is appended per request, so loaded[i] belongs to requests_[i]; the warning below
    // relies on that.
    loaded.push_back(LoadRoutine(request, limitSeconds_));
    NamingOption("--load " + request, [&] { set.Add(loaded.back()); });
  }
  // The defaults are replaced, not extended, and only if something was loaded; otherwise the set
  // keeps the defaults it came with.
  if (!loaded.empty()) set.defaults = loaded;
  const std::vector<std::string> named = NamedLabels();
  if (named.empty()) return;
  // With routines A and B loaded and A as the only LABEL, B gets the warning.
  for (std::size_t i = 0; i < loaded.size(); ++i)
    if (std::ranges::find(named, loaded[i].label) == named.end())
      ReportWarning("--load " + requests_[i] + ": no LABEL names " + loaded[i].label + ", so it does not run");
}

std::vector<std::string> TLoadedRoutines::NamedLabels() const {
  std::vector<std::string> named;
  for (const CLI::App* command : commands_) {
    if (!command->parsed()) continue;
    // Without a LABEL every loaded routine runs, whatever --baseline names; with LABELs the
    // baseline runs beside them.
    const CLI::Option* labels = command->get_option_no_throw("LABEL");
    // An empty result means that no LABEL was given, which Contribute takes as "all loaded
    // routines run". A --baseline alone must therefore not be added, or the other routines would
    // be warned about wrongly.
    if (labels == nullptr || labels->results().empty()) continue;
    named.insert(named.end(), labels->results().begin(), labels->results().end());
    if (const CLI::Option* baseline = command->get_option_no_throw("--baseline"))
      named.insert(named.end(), baseline->results().begin(), baseline->results().end());
  }
  return named;
}
