/*
 * Runs the sweeps and then the edge cases for each pair of control word and candidate, and judges
 * the entries together. RunSweeps appends one entry per pair, control words outermost, and the
 * verdict methods read that list afresh at each call.
 */
#include "harness/sweeps/sweep_run.h"

#include <algorithm>

#include "core/verdict_text.h"

bool TSweepRun::UnitFaulty() const {
  return std::ranges::any_of(entries, [](const TSweepEntry& e) { return e.UnitFaulty(); });
}

bool TSweepRun::Passed() const {
  return !UnitFaulty() && !Failed() && std::ranges::all_of(entries, [](const TSweepEntry& e) { return e.Passed(); });
}

bool TSweepRun::Failed() const {
  return std::ranges::any_of(entries, [](const TSweepEntry& e) { return e.Failed(); });
}

// A unit fault in one entry bears on the verdict of every entry, so a verdict can change as later
// entries arrive.
std::string_view TSweepRun::Verdict(const TSweepEntry& entry) const {
  return RunVerdictText(entry.Passed(), UnitFaulty());
}

TSweepRun RunSweeps(const TSweepRequest& request, const TProgressReport& progress,
                    const std::function<void(const TSweepEntry&, const TSweepRun&)>& finished) {
  TSweepRun run{request.matrix, request.sweepsOnly, {}};
  const std::size_t total = request.controls.size() * request.candidates.size();
  for (const TControlChoice& control : request.controls) {
    for (const TRoutine& candidate : request.candidates) {
      if (progress)
        progress("validate " + std::to_string(run.entries.size() + 1) + "/" + std::to_string(total) + ": " +
                 candidate.label + " under " + ControlColumn(control));
      // The sweeps run under the control word loaded, as the window's commands do.
      ApplyControlChoice(control);
      TSweepEntry entry{control, candidate.label, candidate.Width(), ValidateCandidate(candidate), std::nullopt};
      // After an error (a change of the unit, no result) the routine is not run again.
      if (!request.sweepsOnly && !entry.sweeps.error) {
        TCaseRunRequest edges;
        edges.settings.cases = "edges";
        edges.settings.maxDisagreements = request.maxDisagreements;
        edges.candidates = {candidate};
        edges.controls = {control};
        TCaseRunReport report = RunCases(edges);
        // One candidate under one control word was requested, so the first entry is the one
        // wanted.
        entry.edges = std::move(report.entries.front());
      }
      if (progress) progress("");
      run.entries.push_back(std::move(entry));
      // Called after the append, so `run` already includes this entry but none of the later ones.
      if (finished) finished(run.entries.back(), run);
    }
  }
  return run;
}
