// The routines the command line can name besides the seven candidates of the window's lists,
// contributed by candidate sources (a test build's wrong routines, routines loaded from a shared
// object).
#pragma once

#include <vector>

#include "harness/routine.h"

namespace CLI {
class App;
}

// Candidates from outside the window's lists.
class TCandidateSource {
 public:
  virtual ~TCandidateSource() = default;
  // Adds the source's own options to a command that runs candidates (validate, benchmark, rank).
  virtual void AddOptions(CLI::App& command) { (void)command; }
  // Once the command line has been parsed: adds the source's candidates to `set` and may change
  // its defaults. Throws TWorkbenchError for unusable option values.
  virtual void Contribute(TRoutineSet& set) = 0;
};

// A fixed list of routines that run only when named.
class TFixedCandidates : public TCandidateSource {
 public:
  explicit TFixedCandidates(std::vector<TRoutine> candidates) : candidates_(std::move(candidates)) {}
  void Contribute(TRoutineSet& set) override {
    for (const auto& candidate : candidates_) set.Add(candidate);
  }

 private:
  std::vector<TRoutine> candidates_;
};
