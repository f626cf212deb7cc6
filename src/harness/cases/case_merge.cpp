#include "harness/cases/case_merge.h"

#include <algorithm>

#include "core/control_settings.h"
#include "core/errors.h"
#include "harness/cases/case_text.h"
#include "harness/shards/first_finding.h"
#include "harness/shards/merge_parts.h"

namespace {

bool SameRun(const TCaseRunSettings& a, const TCaseRunSettings& b) {
  return a.cases == b.cases && a.count == b.count && a.seed == b.seed && a.flagsAll == b.flagsAll &&
         a.maxDisagreements == b.maxDisagreements;
}

bool SameEntry(const TCaseRunEntry& a, const TCaseRunEntry& b) {
  return a.label == b.label && a.width == b.width && a.control.precision == b.control.precision &&
         a.control.rounding == b.control.rounding;
}

// A part's entry holds what its shard can hold: every case of its range checked unless it
// stopped (a change of the unit, an error), and the cases it names inside the range.
void CheckEntryOfShard(const TCasePart& part, const TCaseRunEntry& e) {
  const TCaseRunSettings& s = part.report.settings;
  const std::uint64_t begin = ShardBegin(*s.shard, s.count), end = ShardEnd(*s.shard, s.count);
  const auto refuse = [&](const std::string& what) {
    return TWorkbenchError(part.name + ": " + e.label + " under " + ControlColumn(e.control) + " " + what +
                           ", but its shard " + std::to_string(s.shard->index) + "/" + std::to_string(s.shard->of) +
                           " holds cases " + std::to_string(begin) + " to " + std::to_string(end) + " (exclusive)");
  };
  const bool stopped = e.result.unitChange || e.error;
  if (stopped ? e.result.checked > end - begin : e.result.checked != end - begin)
    throw refuse("has " + CountText(e.result.checked, "case") + " checked");
  if (e.result.disagreements > e.result.checked || e.result.unitDisagreements > e.result.checked)
    throw refuse("has more disagreements than cases checked");
  if (e.result.disagreements != 0 && !e.result.first) throw refuse("has disagreements but no first one");
  const auto inside = [&](const char* what, std::uint64_t index) {
    if (index < begin || index >= end) throw refuse("names case " + std::to_string(index) + " (" + what + ")");
  };
  if (e.result.first) inside("its first disagreement", e.result.first->index);
  if (e.result.firstUnit) inside("its first unit disagreement", e.result.firstUnit->index);
  if (e.result.unitChange) inside("its stop", e.result.unitChange->index);
  for (const TCaseDisagreement& d : e.result.listed) inside("among its disagreements", d.index);
}

}  // namespace

TCaseRunReport MergeCaseRuns(const std::vector<TCasePart>& parts) {
  CheckParts(
      parts, [](const TCasePart& part) { return part.name; },
      [](const TCasePart& part) { return part.report.settings.shard; },
      [](const TCasePart& part) { return part.report.origin; });
  // In the order of the shards, so that the cases of each entry come in the order of the run.
  std::vector<const TCasePart*> ordered;
  for (const TCasePart& part : parts) ordered.push_back(&part);
  std::ranges::sort(ordered, {}, [](const TCasePart* part) { return part->report.settings.shard->index; });
  for (const TCasePart* part : ordered) {
    if (!SameRun(part->report.settings, parts[0].report.settings) ||
        part->report.entries.size() != parts[0].report.entries.size())
      throw TWorkbenchError(part->name + ": a shard of another run than " + parts[0].name);
    for (std::size_t i = 0; i < part->report.entries.size(); ++i) {
      if (!SameEntry(part->report.entries[i], parts[0].report.entries[i]))
        throw TWorkbenchError(part->name + ": its runs differ from those of " + parts[0].name);
      CheckEntryOfShard(*part, part->report.entries[i]);
    }
  }
  TCaseRunReport merged = ordered.front()->report;
  // The part each entry's first unit disagreement came from, to say on which machine it was.
  std::vector<std::size_t> unitPart(merged.entries.size(), 0);
  // An entry that stopped in a shard: the whole run would have stopped there, so the later
  // shards' cases count for nothing, as a run in one piece would not have reached them.
  std::vector<bool> ended(merged.entries.size(), false);
  for (std::size_t i = 0; i < merged.entries.size(); ++i) ended[i] = merged.entries[i].result.unitChange.has_value();
  merged.settings.shard.reset();
  for (std::size_t p = 1; p < ordered.size(); ++p) {
    const TCaseRunReport& report = ordered[p]->report;
    for (std::size_t i = 0; i < report.entries.size(); ++i) {
      TCaseRunEntry& into = merged.entries[i];
      const TCaseRunEntry& e = report.entries[i];
      if (e.error && !into.error)
        into.error = e.error;
      else if (e.error && into.error->find(*e.error) == std::string::npos)
        into.error = *into.error + "; " + *e.error;
      into.result.seconds += e.result.seconds;
      into.result.threads = std::max(into.result.threads, e.result.threads);
      if (ended[i]) continue;
      ended[i] = e.result.unitChange.has_value();
      into.result.checked += e.result.checked;
      into.result.disagreements += e.result.disagreements;
      into.result.unitDisagreements += e.result.unitDisagreements;
      KeepFirst(into.result.first, e.result.first, &TCaseDisagreement::index);
      into.result.listed.insert(into.result.listed.end(), e.result.listed.begin(), e.result.listed.end());
      KeepLowest(into.result.listed, merged.settings.maxDisagreements);
      if (e.result.firstUnit && (!into.result.firstUnit || e.result.firstUnit->index < into.result.firstUnit->index))
        unitPart[i] = p;
      KeepFirst(into.result.firstUnit, e.result.firstUnit, &TCaseDisagreement::index);
      // The first stop: the whole run would have stopped there.
      KeepFirst(into.result.unitChange, e.result.unitChange, &TCaseUnitChange::index);
    }
  }
  for (std::size_t i = 0; i < merged.entries.size(); ++i)
    if (merged.entries[i].result.firstUnit)
      merged.entries[i].unitMachine = MachineOf(ordered[unitPart[i]]->name, ordered[unitPart[i]]->report.origin);
  return merged;
}
