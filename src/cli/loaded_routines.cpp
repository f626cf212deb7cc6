#include "cli/loaded_routines.h"

#include <CLI/CLI.hpp>

#include "cli/number_option.h"
#include "harness/isolation/loaded_candidate.h"

void TLoadedRoutines::AddOptions(CLI::App& command) {
  command
      .add_option("--load", requests_,
                  "Load the routine SYMBOL of WIDTH (extended, double or single;\n"
                  "System V calling convention) from the shared object PATH and run it\n"
                  "as a candidate labelled LABEL (default SYMBOL), so that two builds of\n"
                  "one routine can run side by side; repeatable. Without LABELs the\n"
                  "loaded routines run instead of the seven (benchmark: after the\n"
                  "three reference runs; rank: with the reference of each width).\n"
                  "A PATH without '/' is a file in the current directory. Each run of a\n"
                  "loaded routine is checked after every call and runs in a child\n"
                  "process of its own, in a process group of its own that is ended with\n"
                  "the run; what it writes to stdout is counted (a warning on stderr),\n"
                  "never mixed into the output")
      ->type_name("PATH:SYMBOL:WIDTH[:LABEL]")
      ->allow_extra_args(false);
  RequireNumberIn(command.add_option("--time-limit", limitSeconds_,
                                     "Stop a loaded routine's validation, case run or timed run after N\n"
                                     "seconds (default " + std::to_string(DefaultIsolatedSeconds) + "); each runs in a child process of its own.\n"
                                     "rank: the trials run in one child process; each trial of a loaded\n"
                                     "routine is stopped after N seconds"),
                  1, 86400)
      ->type_name("N");
}

void TLoadedRoutines::Contribute(TCandidateSet& set) {
  std::vector<TRoutine> loaded;
  for (const std::string& request : requests_) {
    const TLoadRequest parsed = ParseLoadRequest(request);
    const TLoadedCandidate routine = LoadCandidate(parsed);
    loaded.push_back({routine.label, routine.routine, std::nullopt, limitSeconds_, parsed.path});
    try {
      set.Add(loaded.back());
    } catch (const TUsageError& error) {
      throw TUsageError("--load " + request + ": " + error.what());
    }
  }
  if (!loaded.empty()) set.defaults = loaded;
}
