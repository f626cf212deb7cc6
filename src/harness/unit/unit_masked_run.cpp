#include "harness/unit/unit_masked_run.h"

#include <algorithm>
#include <cstring>

#include "core/text_format.h"
#include "harness/cases/random_cases.h"
#include "harness/unit/unit_case_file.h"
#include "harness/unit/unit_cases.h"
#include "harness/unit/unit_judging.h"

namespace {

class TMaskedRun {
 public:
  TMaskedRun(const TUnitWorkItem& item, TUnitCaseLineSink* write)
      : item_(item),
        write_(write),
        function_(ProbeFunction(item.width, item.operation)),
        loadFunction_(IsLoad(item.operation) ? nullptr : ProbeFunction(item.width, TX87Operation::Fld)) {
    for (std::size_t p = 0; p < 3; ++p) Control(p).controlWord = UnitControlWord(UnitPrecisions[p], item.rounding);
  }

  TUnitWorkResult Run() {
    if (!item_.notProbed.empty()) return std::move(result_);
    for (std::size_t i = 0; i < item_.edges.size(); ++i) {
      const std::optional<TX87Outcome> expected =
          item_.fileOutcomes.empty() ? std::nullopt : std::optional(item_.fileOutcomes[i]);
      const std::string source = item_.fileName.empty() ? "edge case " + std::to_string(i + 1)
                                                        : item_.fileName + ":" + std::to_string(item_.fileLines[i]);
      Check(item_.edges[i], expected, Mxcsr(i), [&] { return source; });
    }
    for (std::uint64_t n = item_.randomBegin; n < item_.randomEnd; n += RandomBlock)
      CheckRandomBlock(n, std::min<std::uint64_t>(RandomBlock, item_.randomEnd - n));
    return std::move(result_);
  }

 private:
  static constexpr std::uint64_t RandomBlock = 512;

  // The item's control word of precision index p (in UnitPrecisions' order).
  TUnitControlResult& Control(std::size_t p) {
    return result_.controls[UnitControlIndex(UnitPrecisions[p], item_.rounding)];
  }

  std::uint32_t Mxcsr(std::uint64_t salt) const { return item_.sse ? UnitMxcsr(item_.rounding, salt) : 0; }

  // The operand as the probes' FLD is given it: as it is, or rounded by the precision control
  // where that fault is injected.
  TCaseOperand Given(const TCaseOperand& operand, std::uint16_t controlWord) const {
    return item_.loadRoundsByPrecision ? UnitOperandRoundedByPrecision(item_.width, operand, controlWord) : operand;
  }

  // An operation after a load is judged on the value the unit's load gave it: where the probe
  // shows a kind, the load alone runs under the same words, and when it gives another value or
  // other flags than the model's load (a unit that rounds it by the precision control, say),
  // the operation is judged again, against the model applied to what was loaded. The load's own
  // fault is its group's (FLD of the width): here it shows only through what the operation did
  // with it. Returns the kinds, `judged` and `observed` as judged; `why` says what was loaded.
  std::uint32_t JudgeOnTheLoad(std::uint32_t kinds, const TCaseOperand& operand, std::uint16_t controlWord,
                               std::uint32_t mxcsr, const TLoadOutcome& model, TUnitExpectation& judged,
                               TX87Outcome& observed, std::string& why) {
    if (kinds == 0 || !loadFunction_) return kinds;
    TX87Probe load{};
    RunProbe(load, loadFunction_, Given(operand, controlWord), controlWord, mxcsr, 0);
    ++result_.probes;
    const TLoadOutcome given{ProbeRegister(load, 0),
                             static_cast<std::uint16_t>(load.statusWord & (X87Invalid | X87Denormal | X87Inexact))};
    if (SameBits(given.value, model.value) && given.flags == model.flags) return kinds;
    judged.outcome = ModelX87Operation(item_.operation, given, item_.rounding);
    judged.loaded = given.value;
    why = "judged on what the load gave, " + UnitExtendedText(given.value) +
          (given.flags != model.flags ? " with status flags " + HexText(given.flags, 2) : std::string()) +
          " (the model loads " + UnitExtendedText(model.value) + ")";
    return ProbeKinds(probe_, judged, observed, nullptr);
  }

  // Random cases first .. first + count - 1 through the batch probes, in the same four passes as
  // Check (three precisions and the stale flags) with one MXCSR for the block. A batch checks
  // each case's value, flags, C1, TOP, the value FIST leaves and the guard bytes, and the
  // sentinels, the tag word and MXCSR once at its end; a case that shows anything there (every
  // case, when the end of a batch does) goes through Check, which finds its kinds.
  void CheckRandomBlock(std::uint64_t first, std::uint64_t count) {
    operands_.resize(count);
    expected_.resize(count);
    slots_.resize(count);
    suspects_.assign(count, false);
    for (std::uint64_t i = 0; i < count; ++i) {
      operands_[i] = UnitRandomCase(item_.operation, item_.width, item_.seed, first + i);
      const TLoadOutcome loaded = ModelLoad(item_.operation, item_.width, operands_[i]);
      expected_[i] = {item_.operation, ModelX87Operation(item_.operation, loaded, item_.rounding), loaded.value, 0,
                      UnitLoadFlagsOnly(item_.operation, loaded)};
    }
    const std::uint32_t mxcsr = Mxcsr(first / RandomBlock);
    const TX87BatchFunction batch = BatchFunction(item_.width, item_.operation);
    bool wholeBlock = false;
    given_.resize(count);
    for (std::size_t pass = 0; pass < 4; ++pass) {
      const std::size_t p = pass == 3 ? 0 : pass;
      const std::uint16_t stale = pass == 3 ? AllExceptionFlags : 0;
      std::memset(slots_.data(), ProbeGuard, count * sizeof(TX87BatchSlot));
      TX87Batch b{};
      b.controlWord = Control(p).controlWord;
      b.staleFlags = stale;
      b.mxcsr = mxcsr;
      b.options = item_.sse ? ProbeUsesSse : 0;
      for (std::uint64_t i = 0; i < count; ++i) given_[i] = Given(operands_[i], b.controlWord);
      b.operands = reinterpret_cast<std::uintptr_t>(given_.data());
      b.slots = reinterpret_cast<std::uintptr_t>(slots_.data());
      b.count = static_cast<std::uint32_t>(count);
      b.stride = sizeof(TCaseOperand);
      batch(&b);
      result_.probes += count;
      Control(p).probes += count;
      wholeBlock |= !BatchEndAsExpected(b);
      if (pass == 0 && write_)
        for (std::uint64_t i = 0; i < count; ++i)
          write_->Write(
              UnitCaseLine(item_.operation, item_.width, operands_[i], SlotOutcome(item_.operation, slots_[i])));
      for (std::uint64_t i = 0; i < count; ++i) {
        expected_[i].staleFlags = stale;
        suspects_[i] = suspects_[i] || !SlotAsExpected(slots_[i], expected_[i]);
      }
    }
    result_.cases += count;
    for (std::uint64_t i = 0; i < count; ++i) {
      if (!wholeBlock && !suspects_[i]) continue;
      --result_.cases;  // counted again by Check
      const std::uint64_t n = first + i;
      Check(
          operands_[i], std::nullopt, mxcsr,
          [&] { return "random case " + std::to_string(n) + " of seed " + std::to_string(item_.seed); }, false);
    }
  }

  // `writes`: the case's observed outcome goes to the case file being written (the random cases
  // have written theirs from their batch).
  template <typename Source>
  void Check(const TCaseOperand& operand, const std::optional<TX87Outcome>& file, std::uint32_t mxcsr, Source source,
             bool writes = true) {
    const TLoadOutcome loaded = ModelLoad(item_.operation, item_.width, operand);
    // A case file's outcome, or the model's (computed only when there is no file).
    TUnitExpectation e{item_.operation, file ? *file : ModelX87Operation(item_.operation, loaded, item_.rounding),
                       loaded.value, 0, UnitLoadFlagsOnly(item_.operation, loaded)};
    if (file) {
      // A case file holds what FIST leaves and what FISTP popped only through the load.
      e.outcome.value = StoreBits(item_.operation) == 0 ? file->value : loaded.value;
    }
    ++result_.cases;
    std::uint32_t kinds[3];
    TX87Outcome observed[3];
    TUnitExpectation judged[3] = {e, e, e};
    std::string loadedWhy[3];
    for (std::size_t p = 0; p < 3; ++p) {
      const std::uint16_t controlWord = Control(p).controlWord;
      RunProbe(probe_, function_, Given(operand, controlWord), controlWord, mxcsr, 0);
      kinds[p] = JudgeOnTheLoad(ProbeKinds(probe_, e, observed[p], nullptr), operand, controlWord, mxcsr, loaded,
                                judged[p], observed[p], loadedWhy[p]);
      ++result_.probes;
      ++Control(p).probes;
      if (p == 0 && write_ && writes) write_->Write(UnitCaseLine(item_.operation, item_.width, operand, observed[0]));
      if (p == 0 && kinds[0] != 0 && item_.sse) {
        // Held to MXCSR with the x87's own rounding and neither DAZ nor FTZ: when the unit then
        // agrees, it took MXCSR's settings for its own.
        TX87Probe plain{};
        RunProbe(plain, function_, Given(operand, controlWord), controlWord, 0x1F80u | (item_.rounding << 13), 0);
        TX87Outcome ignored;
        ++result_.probes;
        if (ProbeKinds(plain, judged[0], ignored, nullptr) == 0) {
          Record(UnitKindBit(TUnitKind::Mxcsr), 0, operand, judged[0], mxcsr, source,
                 "agrees with MXCSR at the x87's rounding without DAZ and FTZ");
          return;
        }
      }
    }
    // A kind seen under precision extended counts under every precision that shows it too; what
    // another precision shows beyond it depends on the precision control. A precision under which
    // the load gave another value is judged on that value: what it shows is the operation's own.
    for (std::size_t p = 0; p < 3; ++p) {
      if (kinds[p] == 0) continue;
      if (p != 0 && !loadedWhy[p].empty()) {
        Record(kinds[p], p, operand, judged[p], mxcsr, source, loadedWhy[p]);
        continue;
      }
      if (const std::uint32_t shared = kinds[p] & kinds[0])
        Record(shared, p, operand, judged[p], mxcsr, source, loadedWhy[p]);
      if (kinds[p] & ~kinds[0])
        Record(UnitKindBit(TUnitKind::PrecisionControl), p, operand, judged[p], mxcsr, source,
               std::string(kinds[0] == 0 ? "agrees under precision extended, not here"
                                         : "differs from precision extended") +
                   (loadedWhy[p].empty() ? "" : "; " + loadedWhy[p]));
    }
    if (kinds[0] != 0) return;
    // Stale flags: every exception flag set before the case, masked; the case must leave the same
    // value, C1 and stack, with every flag still set.
    TUnitExpectation stale = judged[0];
    stale.staleFlags = AllExceptionFlags;
    RunProbe(probe_, function_, Given(operand, Control(0).controlWord), Control(0).controlWord, mxcsr,
             AllExceptionFlags);
    TX87Outcome ignored;
    ++result_.probes;
    ++Control(0).probes;
    if (ProbeKinds(probe_, stale, ignored, nullptr) != 0)
      Record(UnitKindBit(TUnitKind::StaleFlags), 0, operand, stale, mxcsr, source, {});
  }

  // Counts each kind of `kinds` for the control word of precision index p and keeps the first
  // case of each, re-running the probe to take its detail.
  template <typename Source>
  void Record(std::uint32_t kinds, std::size_t p, const TCaseOperand& operand, const TUnitExpectation& e,
              std::uint32_t mxcsr, Source source, const std::string& why) {
    TUnitControlResult& control = Control(p);
    ++control.disagreements;
    control.kinds |= kinds;
    const bool needCase = !control.first || [&] {
      for (std::size_t k = 0; k < UnitKindCount; ++k)
        if ((kinds >> k & 1) && !result_.firsts[k]) return true;
      return false;
    }();
    std::optional<TUnitCase> record;
    if (needCase) {
      TX87Probe again{};
      // The pass that shows the kind: the stale flags and the precision as when it was seen.
      RunProbe(again, function_, Given(operand, control.controlWord), control.controlWord, mxcsr, e.staleFlags);
      TUnitCase c;
      c.operation = item_.operation;
      c.width = item_.width;
      c.operand = operand;
      c.controlWord = control.controlWord;
      c.mxcsr = mxcsr;
      c.staleFlags = e.staleFlags;
      c.source = source();
      c.expected = e.outcome;
      ProbeKinds(again, e, c.observed, &c.detail);
      c.statusWord = again.statusWord;
      if (!why.empty()) c.detail = why + (c.detail.empty() ? "" : ": " + c.detail);
      record = std::move(c);
      if (!control.first) control.first = record;
    }
    for (std::size_t k = 0; k < UnitKindCount; ++k) {
      if (!(kinds >> k & 1)) continue;
      ++result_.counts[k];
      if (!result_.firsts[k]) result_.firsts[k] = record;
    }
  }

  const TUnitWorkItem& item_;
  TUnitCaseLineSink* write_;
  TX87ProbeFunction function_;
  TX87ProbeFunction loadFunction_;  // the load alone, for an operation after it
  TX87Probe probe_{};
  TUnitWorkResult result_;
  std::vector<TCaseOperand> operands_, given_;
  std::vector<TUnitExpectation> expected_;
  std::vector<TX87BatchSlot> slots_;
  std::vector<bool> suspects_;
};

}  // namespace

TUnitWorkResult RunMaskedItem(const TUnitWorkItem& item, TUnitCaseLineSink* write) {
  return TMaskedRun(item, write).Run();
}
