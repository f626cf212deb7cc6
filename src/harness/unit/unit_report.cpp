/*
 * Turns the settings into work items, runs one item, and merges the items' results into a report
 * with a group per operation and width. Items are made first, then fitted to the CPU, then run; an
 * item whose run crashed or hung gets a made-up result in place of a real one. Gathering pairs
 * items and results by index, so both vectors must keep the same order and length. The small
 * functions at the end build control words and MXCSR values, format values and decide whether the
 * report passes.
 */
#include "harness/unit/unit_report.h"

#include <algorithm>

#include "core/control_settings.h"
#include "core/control_word.h"
#include "core/text_format.h"
#include "harness/cases/case_line.h"
#include "harness/shards/shards.h"
#include "harness/unit/unit_cases.h"
#include "harness/unit/unit_judging.h"
#include "harness/unit/unit_stack_run.h"
#include "harness/unit/unit_unmasked_run.h"

std::vector<TUnitWorkItem> UnitItemsFromModel(const TUnitSettings& s) {
  std::vector<TUnitWorkItem> items;
  // The shard splits only the random case numbers; the edge cases go whole into every shard's
  // items.
  const std::uint64_t begin = ShardBegin(s.shard, s.count);
  const std::uint64_t end = ShardEnd(s.shard, s.count);
  for (TX87Operation operation : AllX87Operations)
    for (TSweepWidth width : UnitWidths) {
      if (!s.Selected(operation, width) || !UnitGroupHas(operation, width)) continue;
      const std::vector<TCaseOperand> edges = s.edges ? UnitEdgeCases(operation, width) : std::vector<TCaseOperand>{};
      // Each group gives five items: one per rounding with masked cases, then one for its unmasked
      // and stack-fault cases.
      for (unsigned rounding = 0; rounding < 4; ++rounding) {
        TUnitWorkItem item;
        item.operation = operation;
        item.width = width;
        item.rounding = rounding;
        item.edges = edges;
        item.randomBegin = begin;
        item.randomEnd = end;
        item.seed = s.seed;
        // The injected fault touches one width, and only loads of floating-point operands.
        item.loadRoundsByPrecision = s.injectedRoundingLoad == width && !LoadsInteger(operation);
        items.push_back(std::move(item));
      }
      // Its rounding stays 0 and its case lists stay empty, since the group's passes choose their
      // own cases.
      TUnitWorkItem passes;
      passes.operation = operation;
      passes.width = width;
      passes.groupPasses = true;
      items.push_back(std::move(passes));
    }
  return items;
}

// Must come before the run: items start with sse true and no reason to be skipped. Truncating
// stores (FISTTP) are SSE3 instructions.
void FitItemsToCpu(std::vector<TUnitWorkItem>& items, const TUnitCpu& cpu) {
  for (TUnitWorkItem& item : items) {
    item.sse = cpu.sse;
    if (Truncates(item.operation) && !cpu.sse3) item.notProbed = "the CPU has no SSE3";
  }
}

// An item not to be probed also goes to RunMaskedItem, which returns an empty result for it at
// once.
TUnitWorkResult RunUnitWorkItem(const TUnitWorkItem& item, TUnitCaseLineSink* write) {
  if (!item.groupPasses || !item.notProbed.empty()) return RunMaskedItem(item, write);
  TUnitGroup group;
  group.operation = item.operation;
  group.width = item.width;
  TUnitWorkResult result;
  RunUnmaskedGroup(group, item.sse, result.counts, result.firsts);
  // A load pushes, so its stack fault needs a full stack; the other operations use ST(0), so
  // theirs needs an empty one.
  if (IsLoad(item.operation))
    RunFullStackCases(group, item.sse, result.counts, result.firsts);
  else
    RunEmptyStackCases(group, item.sse, result.counts, result.firsts);
  result.probes = group.probes;
  result.controls = group.controls;
  return result;
}

// Stands in for the result of an item that gave none. Cases and probes stay 0, and the failure
// counts once as a kind.
TUnitWorkResult FailedUnitWorkResult(const TUnitWorkItem& item, const std::string& failure, bool hung) {
  TUnitWorkResult result;
  const TUnitKind kind = hung ? TUnitKind::Hung : TUnitKind::Crashed;
  TUnitCase c;
  c.operation = item.operation;
  c.width = item.width;
  c.controlWord = UnitControlWord(UnitPrecisions[0], item.rounding);
  c.source = item.groupPasses ? "the group's unmasked and empty-stack cases"
                              : "the cases under rounding " + std::string(RoundingName(item.rounding));
  c.detail = failure;
  result.counts[static_cast<std::size_t>(kind)] = 1;
  result.firsts[static_cast<std::size_t>(kind)] = c;
  for (unsigned p : UnitPrecisions)
    for (unsigned rounding = 0; rounding < 4; ++rounding) {
      // A masked item marks the three control words of its own rounding; a group item marks all
      // twelve.
      if (!item.groupPasses && rounding != item.rounding) continue;
      TUnitControlResult& control = result.controls[UnitControlIndex(p, rounding)];
      control.disagreements = 1;
      control.kinds = UnitKindBit(kind);
      control.first = c;
    }
  return result;
}

TUnitReport GatherUnitReport(const TUnitSettings& settings, const TUnitCpu& cpu,
                             const std::vector<TUnitWorkItem>& items, const std::vector<TUnitWorkResult>& results) {
  TUnitReport report;
  report.settings = settings;
  report.cpu = cpu;
  if (!cpu.sse) report.notProbed.push_back({"MXCSR", "the CPU has no SSE"});
  // Gather by operation and width, the items in order.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TUnitWorkItem& item = items[i];
    auto group = std::ranges::find_if(
        report.groups, [&](const TUnitGroup& g) { return g.operation == item.operation && g.width == item.width; });
    if (group == report.groups.end()) {
      TUnitGroup fresh;
      fresh.operation = item.operation;
      fresh.width = item.width;
      for (unsigned p : UnitPrecisions)
        for (unsigned rounding = 0; rounding < 4; ++rounding)
          fresh.controls[UnitControlIndex(p, rounding)].controlWord = UnitControlWord(p, rounding);
      report.groups.push_back(std::move(fresh));
      // push_back may move the groups, so the iterator is taken again.
      group = report.groups.end() - 1;
    }
    group->notProbed = item.notProbed;
    const TUnitWorkResult& r = results[i];
    // The model's cases run under each rounding; a case file's under its own.
    if (!item.groupPasses && (!settings.casesDir.empty() || item.rounding == 0)) group->cases += r.cases;
    // Probes and time add up over all items, unlike the cases: four roundings of 1,050 model cases
    // count as 1,050 cases.
    group->probes += r.probes;
    group->seconds += r.seconds;
    // This i is a UnitControlIndex and hides the item's index.
    for (std::size_t i = 0; i < r.controls.size(); ++i) {
      TUnitControlResult& control = group->controls[i];
      control.probes += r.controls[i].probes;
      control.disagreements += r.controls[i].disagreements;
      // The item's time is shared out by probes: 1,000 of 3,000 probes in 3 s get 1 s. The test
      // avoids dividing by zero for an item that failed or was skipped.
      if (r.probes != 0)
        control.seconds += r.seconds * static_cast<double>(r.controls[i].probes) / static_cast<double>(r.probes);
      control.kinds |= r.controls[i].kinds;
      if (!control.first) control.first = r.controls[i].first;
    }
  }
  // Kinds in TUnitKind order, the first case of each by item order.
  for (TUnitGroup& group : report.groups) {
    std::array<std::uint64_t, UnitKindCount> counts{};
    std::array<std::optional<TUnitCase>, UnitKindCount> firsts;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].operation != group.operation || items[i].width != group.width) continue;
      for (std::size_t k = 0; k < UnitKindCount; ++k) {
        counts[k] += results[i].counts[k];
        if (!firsts[k]) firsts[k] = results[i].firsts[k];
      }
    }
    // Dereferencing the first case relies on every run that raises a count also storing a case for
    // that kind.
    for (std::size_t k = 0; k < UnitKindCount; ++k)
      if (counts[k] != 0) group.kinds.push_back({static_cast<TUnitKind>(k), counts[k], *firsts[k], false});
  }
  // In the order of the operations, then of the widths, whatever the order of the files.
  const auto place = [](const TUnitGroup& g) {
    // Three places per operation: the second width of operation 2 sorts at 2 * 3 + 1 = 7.
    return static_cast<std::size_t>(g.operation) * 3 +
           static_cast<std::size_t>(std::ranges::find(UnitWidths, g.width) - std::begin(UnitWidths));
  };
  std::ranges::stable_sort(report.groups, {}, place);
  return report;
}

std::string UnitOperandText(TSweepWidth width, const TCaseOperand& operand) { return OperandBitsText(width, operand); }

// Zero store bits means the result stays in a register, so the extended value is shown.
std::string UnitResultText(TX87Operation operation, const TX87Outcome& outcome) {
  const unsigned bits = StoreBits(operation);
  if (bits == 0) return UnitExtendedText(outcome.value);
  // Shifting by 64 would be undefined, hence the separate case. The mask drops sign extension: -2
  // stored in 16 bits shows as FFFE.
  const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
  return HexText(static_cast<std::uint64_t>(outcome.stored) & mask, static_cast<int>(bits / 4));
}

// Bit 0 of the control word masks the invalid-operation exception; clearing it turns 0x037F into
// 0x037E.
std::uint16_t UnitControlWord(unsigned precision, unsigned rounding, bool unmaskInvalid) {
  const std::uint16_t masked = MaskedControlWord(precision, rounding);
  return unmaskInvalid ? static_cast<std::uint16_t>(masked & ~1u) : masked;
}

// Sets MXCSR to disagree with the x87 on purpose: all exceptions masked, FTZ (0x8000) and DAZ
// (0x0040) on, and another rounding. Adding 1 to 3 modulo 4 can't give the x87's own: rounding 2
// with salt 4 gives (2 + 1 + 1) & 3 = 0.
std::uint32_t UnitMxcsr(unsigned rounding, std::uint64_t salt) {
  const auto other = static_cast<std::uint32_t>((rounding + 1 + salt % 3) & 3);
  return 0x1F80 | 0x8000 | 0x0040 | (other << 13);
}

// An empty list selects everything, and both lists must admit the pair.
bool TUnitSettings::Selected(TX87Operation operation, TSweepWidth width) const {
  return (operations.empty() || std::ranges::find(operations, operation) != operations.end()) &&
         (widths.empty() || std::ranges::find(widths, width) != widths.end());
}

// A group with no kinds conforms, which includes one that was not probed.
bool TUnitGroup::Conforms() const {
  return std::ranges::all_of(kinds, [](const TUnitKindResult& k) { return k.known; });
}

// Only a known failure that this run checked can count as fixed; one left unchecked says nothing.
bool TUnitReport::FixedKnownFailures() const {
  return std::ranges::any_of(knownFailures, [](const TKnownFailure& f) { return f.checked && !f.occurred; });
}

bool TUnitReport::KnownFailuresShown() const {
  return std::ranges::any_of(groups, [](const TUnitGroup& g) {
    return std::ranges::any_of(g.kinds, [](const TUnitKindResult& k) { return k.known; });
  });
}

// A fixed known failure fails the report only when failOnFixed asks for it.
bool TUnitReport::Conforms() const {
  return std::ranges::all_of(groups, [](const TUnitGroup& g) { return g.Conforms(); }) &&
         !(settings.failOnFixed && FixedKnownFailures());
}
