// validate's default run: each candidate's width verdict by the sweeps (geometric, then integer)
// under each chosen control word, as the window's commands give it, and then, unless the run is
// the window's command alone, the edge cases of the candidate's width under the same control
// word (cases/edge_cases.h: 2^62 to 2^63, the largest values, NaNs, which the sweeps do not
// reach). An entry passes only when both do. Its views are in sweep_views.h.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/control_settings.h"
#include "harness/cases/case_run.h"
#include "harness/progress.h"
#include "harness/routine.h"
#include "harness/sweeps/candidate_validation.h"

struct TSweepEntry {
  TControlChoice control;
  std::string label;
  TSweepWidth width;
  TCandidateValidation sweeps;
  std::optional<TCaseRunEntry> edges;  // none for the sweeps alone, or after an error in them

  bool Passed() const { return sweeps.Passed() && (!edges || edges->Passed()); }
  // An error stopped the sweeps or the edge cases.
  bool Failed() const { return sweeps.error || (edges && edges->error); }
  bool UnitFaulty() const { return edges && !edges->result.UnitAgreed(); }
};

struct TSweepRun {
  bool matrix = false;
  bool sweepsOnly = false;
  std::vector<TSweepEntry> entries;

  // The reference disagreed with the store model on an edge case: no verdict is trusted.
  bool UnitFaulty() const;
  bool Passed() const;  // every entry passed, and the unit is not at fault
  bool Failed() const;  // an entry's run stopped with an error
  std::string_view Verdict(const TSweepEntry& entry) const;
};

struct TSweepRequest {
  std::vector<TRoutine> candidates;
  std::vector<TControlChoice> controls;  // one, or all twelve
  bool matrix = false;
  bool sweepsOnly = false;                                      // the window's command exactly: no edge cases
  std::uint64_t maxDisagreements = DefaultListedDisagreements;  // listed of the edge cases; 0: all
};

// Runs each candidate under each control word in turn, `progress` told before each and
// `finished` given each entry as it is done (a front end prints it then).
TSweepRun RunSweeps(const TSweepRequest& request, const TProgressReport& progress = {},
                    const std::function<void(const TSweepEntry&, const TSweepRun&)>& finished = {});
