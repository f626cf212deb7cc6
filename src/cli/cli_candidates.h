// The routines the command line can name: the seven candidates of the window's lists and
// routines from outside the lists, contributed by candidate sources (a test build's wrong
// routines, routines loaded from a shared object).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "cli/program.h"
#include "harness/routine.h"

namespace CLI {
class App;
}

// The candidates a command can name, and those it runs when none is named.
class TCandidateSet {
 public:
  // The seven of the window's lists, which are also the default run.
  TCandidateSet();

  // Makes `candidate` nameable. A label that is already taken is refused with TUsageError.
  void Add(TRoutine candidate);
  const std::vector<TRoutine>& All() const { return all_; }

  // What runs when no label is named; a source may change it.
  std::vector<TRoutine> defaults;

 private:
  std::vector<TRoutine> all_;
};

// Candidates from outside the window's lists.
class TCandidateSource {
 public:
  virtual ~TCandidateSource() = default;
  // Adds the source's own options to a command that runs candidates (validate, benchmark, rank).
  virtual void AddOptions(CLI::App& command) { (void)command; }
  // Once the command line has been parsed: adds the source's candidates to `set` and may change
  // its defaults. Throws TUsageError for unusable option values.
  virtual void Contribute(TCandidateSet& set) = 0;
};

// A fixed list of routines that run only when named.
class TFixedCandidates : public TCandidateSource {
 public:
  explicit TFixedCandidates(std::vector<TRoutine> candidates) : candidates_(std::move(candidates)) {}
  void Contribute(TCandidateSet& set) override {
    for (const auto& candidate : candidates_) set.Add(candidate);
  }

 private:
  std::vector<TRoutine> candidates_;
};

// "a, b, c": the labels of `items`.
template <typename T>
std::string JoinLabels(const std::vector<T>& items) {
  std::string joined;
  for (const auto& item : items) joined.append(joined.empty() ? "" : ", ").append(item.label);
  return joined;
}

// The entries of `available` named by `labels`, in the order given (a label may repeat), or
// `defaults` when none is named. An unknown label is refused with TUsageError.
template <typename T>
std::vector<T> ResolveLabels(const std::vector<std::string>& labels, const std::vector<T>& available,
                             const std::vector<T>& defaults) {
  if (labels.empty()) return defaults;
  std::vector<T> chosen;
  for (const auto& label : labels) {
    const auto found = std::ranges::find(available, label, &T::label);
    if (found == available.end())
      throw TUsageError("unknown label '" + label + "': choose from " + JoinLabels(available));
    chosen.push_back(*found);
  }
  return chosen;
}
