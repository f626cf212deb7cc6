#include "harness/cases/case_merge.h"

#include <algorithm>

#include "core/errors.h"
#include "harness/shards/first_finding.h"
#include "harness/shards/merge_parts.h"

namespace {

bool SameRun(const TCaseRunSettings& a, const TCaseRunSettings& b) {
  return a.cases == b.cases && a.count == b.count && a.seed == b.seed && a.flagsAll == b.flagsAll;
}

bool SameEntry(const TCaseRunEntry& a, const TCaseRunEntry& b) {
  return a.label == b.label && a.width == b.width && a.control.precision == b.control.precision &&
         a.control.rounding == b.control.rounding;
}

}  // namespace

TCaseRunReport MergeCaseRuns(const std::vector<TCasePart>& parts) {
  CheckParts(
      parts, [](const TCasePart& part) { return part.name; },
      [](const TCasePart& part) { return part.report.settings.shard; },
      [](const TCasePart& part) { return part.report.origin; });
  TCaseRunReport merged = parts.front().report;
  // The part each entry's first unit disagreement came from, to say on which machine it was.
  std::vector<std::size_t> unitPart(merged.entries.size(), 0);
  merged.settings.shard.reset();
  for (std::size_t p = 1; p < parts.size(); ++p) {
    const TCaseRunReport& report = parts[p].report;
    if (!SameRun(report.settings, merged.settings) || report.entries.size() != merged.entries.size())
      throw TWorkbenchError(parts[p].name + ": a shard of another run than " + parts[0].name);
    for (std::size_t i = 0; i < report.entries.size(); ++i) {
      TCaseRunEntry& into = merged.entries[i];
      const TCaseRunEntry& e = report.entries[i];
      if (!SameEntry(e, into)) throw TWorkbenchError(parts[p].name + ": its runs differ from those of " + parts[0].name);
      into.result.checked += e.result.checked;
      into.result.disagreements += e.result.disagreements;
      into.result.unitDisagreements += e.result.unitDisagreements;
      KeepFirst(into.result.first, e.result.first, &TCaseDisagreement::index);
      if (e.result.firstUnit && (!into.result.firstUnit || e.result.firstUnit->index < into.result.firstUnit->index))
        unitPart[i] = p;
      KeepFirst(into.result.firstUnit, e.result.firstUnit, &TCaseDisagreement::index);
      // The first stop: the whole run would have stopped there.
      KeepFirst(into.result.unitChange, e.result.unitChange, &TCaseUnitChange::index);
      into.result.seconds += e.result.seconds;
      into.result.threads = std::max(into.result.threads, e.result.threads);
      // Every shard's error, each once.
      if (e.error && !into.error) into.error = e.error;
      else if (e.error && into.error->find(*e.error) == std::string::npos) into.error = *into.error + "; " + *e.error;
    }
  }
  for (std::size_t i = 0; i < merged.entries.size(); ++i)
    if (merged.entries[i].result.firstUnit)
      merged.entries[i].unitMachine = MachineOf(parts[unitPart[i]].name, parts[unitPart[i]].report.origin);
  return merged;
}
