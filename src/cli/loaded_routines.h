// --load PATH:SYMBOL:WIDTH[:LABEL] on the commands that run candidates (validate, benchmark,
// rank): routines from the user's shared objects, each a candidate labelled by its LABEL or its
// symbol.
#pragma once

#include <string>
#include <vector>

#include "cli/cli_candidates.h"
#include "harness/isolation/isolated_run.h"

class TLoadedRoutines : public TCandidateSource {
 public:
  // Adds --load, repeatable, and --time-limit to the command.
  void AddOptions(CLI::App& command) override;
  // Loads each routine in the order given and adds it to the set; when any is loaded, the loaded
  // routines are what runs without LABELs. A malformed request, a missing file, a file the
  // loader refuses, a missing symbol or a label already taken throws TWorkbenchError.
  // A loaded routine that the command's LABELs (or --baseline) leave out is warned about: it
  // does not run.
  void Contribute(TRoutineSet& set) override;

 private:
  // The labels the parsed command names, if it names any.
  std::vector<std::string> NamedLabels() const;

  std::vector<CLI::App*> commands_;
  std::vector<std::string> requests_;
  int limitSeconds_ = DefaultIsolatedSeconds;
};
