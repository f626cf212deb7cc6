#include "harness/unit/unit_check.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/control_word.h"
#include "core/errors.h"
#include "core/text_format.h"
#include "harness/cases/case_line.h"
#include "harness/cases/random_cases.h"
#include "harness/report/output_file.h"
#include "harness/shards/shards.h"
#include "harness/unit/unit_case_file.h"
#include "harness/unit/unit_cases.h"
#include "harness/unit/x87_probe.h"

namespace {

constexpr const char* KindNames[UnitKindCount] = {
    "value",       "indefinite", "missing-IE",    "spurious-IE",       "missing-DE",  "spurious-DE",
    "missing-PE",  "spurious-PE", "spurious-flag", "C1",                "stack",       "memory",
    "MXCSR",       "precision-control", "stale-flags", "unmasked-stored", "unmasked-popped", "unmasked-signal"};

constexpr const char* KindDescriptions[UnitKindCount] = {
    "a wrong value where the result is in range",
    "a wrong or saturated integer indefinite (or real indefinite for FRNDINT)",
    "the invalid-operation flag IE not set",
    "the invalid-operation flag IE set where it must not be",
    "the denormal-operand flag DE not set",
    "the denormal-operand flag DE set where it must not be",
    "the precision (inexact) flag PE not set",
    "the precision (inexact) flag PE set where it must not be",
    "ZE, OE, UE or ES set, which none of these operations sets here",
    "C1 wrong (on an inexact result it says whether it was rounded away from zero)",
    "the register stack: TOP, the tag word, SF, the other registers or the value left on it",
    "bytes around the destination written",
    "MXCSR changed, or a result that depends on MXCSR's rounding, DAZ or FTZ",
    "a result that depends on the precision control",
    "a result that depends on exception flags left set before the operation",
    "with the invalid-operation exception unmasked, something was stored",
    "with the invalid-operation exception unmasked, the register stack was popped",
    "with the invalid-operation exception unmasked, no SIGFPE with FPE_FLTINV at the next waiting instruction"};

constexpr std::uint32_t Bit(TUnitKind kind) { return std::uint32_t{1} << static_cast<unsigned>(kind); }

constexpr unsigned Precisions[3] = {pcExtended, pcDouble, pcSingle};  // extended first: the others are compared with it
constexpr std::uint8_t Guard = 0xA5;
// ZE, OE, UE, and ES (the summary of unmasked exceptions, clear while every one is masked).
constexpr std::uint16_t OtherFlags = 0x0004 | 0x0008 | 0x0010 | 0x0080;
constexpr std::uint16_t StackFault = 0x0040;
constexpr std::uint16_t AllExceptionFlags = 0x003F;

std::size_t ControlIndex(unsigned precision, unsigned rounding) {
  const std::size_t p = precision == pcExtended ? 0 : precision == pcDouble ? 1 : 2;
  return p * 4 + rounding;
}

TExtendedBits ReadRegister(const TX87Probe& probe, unsigned stackIndex) {
  TExtendedBits value{};
  std::memcpy(&value.significand, probe.state + 28 + 10 * stackIndex, 8);
  std::memcpy(&value.signExponent, probe.state + 36 + 10 * stackIndex, 2);
  return value;
}

bool Same(TExtendedBits a, TExtendedBits b) { return a.significand == b.significand && a.signExponent == b.signExponent; }

std::string ExtendedText(TExtendedBits v) { return OperandBitsText(TSweepWidth::Extended, {v.significand, v.signExponent}); }

void FillOperand(TX87Probe& probe, const TCaseOperand& operand) {
  std::memcpy(probe.operand, &operand.bits, 8);
  std::memcpy(probe.operand + 8, &operand.signExponent, 2);
}

// What one probe must leave, beyond the outcome: the loaded register (the value FIST leaves and
// the tag it gets).
struct TExpectation {
  TX87Operation operation;
  TX87Outcome outcome;
  TExtendedBits loaded;
  std::uint16_t staleFlags;
};

// The kinds one probe shows (a bit per TUnitKind), the observed outcome filled in; `detail`, when
// given, says what differed for the kinds beyond value and flags.
std::uint32_t Judge(const TX87Probe& probe, const TExpectation& e, TX87Outcome& observed, std::string* detail) {
  std::uint32_t kinds = 0;
  const auto note = [&](TUnitKind kind, const std::string& what) {
    kinds |= Bit(kind);
    if (detail) *detail += (detail->empty() ? "" : "; ") + what;
  };
  const unsigned bits = StoreBits(e.operation);
  const bool pops = PopsStack(e.operation);
  const std::uint16_t sw = probe.statusWord;
  observed = e.outcome;
  observed.flags = sw & (X87Invalid | X87Denormal | X87Inexact | X87C1);
  const bool indefinite = (e.outcome.flags & X87Invalid) != 0;
  std::size_t written = 0;
  if (bits != 0) {
    written = bits / 8;
    std::uint64_t raw = 0;
    std::memcpy(&raw, probe.destination + ProbeDestinationOffset, written);
    const unsigned unused = 64 - bits;
    observed.stored = static_cast<std::int64_t>(raw << unused) >> unused;
    if (observed.stored != e.outcome.stored) kinds |= Bit(indefinite ? TUnitKind::Indefinite : TUnitKind::Value);
  } else {
    observed.value = ReadRegister(probe, 0);
    if (!Same(observed.value, e.outcome.value)) kinds |= Bit(indefinite ? TUnitKind::Indefinite : TUnitKind::Value);
  }
  for (std::size_t i = 0; i < sizeof probe.destination; ++i) {
    const bool inside = i >= ProbeDestinationOffset && i < ProbeDestinationOffset + written;
    if (!inside && probe.destination[i] != Guard) {
      note(TUnitKind::Memory, "byte " + std::to_string(static_cast<int>(i) - static_cast<int>(ProbeDestinationOffset)) +
                                  " from the destination written (" + HexText(probe.destination[i], 2) + ")");
      break;
    }
  }
  const std::uint16_t expectedFlags = e.outcome.flags | (e.staleFlags & (X87Invalid | X87Denormal | X87Inexact));
  const struct {
    std::uint16_t bit;
    TUnitKind missing, spurious;
  } flags[] = {{X87Invalid, TUnitKind::MissingInvalid, TUnitKind::SpuriousInvalid},
               {X87Denormal, TUnitKind::MissingDenormal, TUnitKind::SpuriousDenormal},
               {X87Inexact, TUnitKind::MissingInexact, TUnitKind::SpuriousInexact}};
  for (const auto& f : flags) {
    if ((expectedFlags & f.bit) && !(sw & f.bit)) kinds |= Bit(f.missing);
    if (!(expectedFlags & f.bit) && (sw & f.bit)) kinds |= Bit(f.spurious);
  }
  if ((sw & X87C1) != (e.outcome.flags & X87C1)) kinds |= Bit(TUnitKind::C1);
  const std::uint16_t staleOther = e.staleFlags & OtherFlags;
  if ((sw & OtherFlags) != staleOther) note(TUnitKind::SpuriousFlag, "status word " + HexText(sw, 4));
  if (sw & StackFault) note(TUnitKind::Stack, "stack fault (SF) set");

  // The stack: sentinels, then the loaded value unless popped.
  const unsigned top = (sw >> 11) & 7;
  const unsigned expectedTop = pops ? ProbeTopAfterLoad + 1 : ProbeTopAfterLoad;
  if (top != expectedTop) note(TUnitKind::Stack, "TOP " + std::to_string(top) + ", expected " + std::to_string(expectedTop));
  TExtendedBits stack[3];
  unsigned depth = 0;
  if (!pops) stack[depth++] = bits == 0 ? e.outcome.value : e.loaded;
  stack[depth++] = X87ProbeSentinels[1];
  stack[depth++] = X87ProbeSentinels[0];
  std::uint16_t expectedTags = 0xFFFF;
  for (unsigned i = 0; i < depth; ++i) {
    const unsigned physical = (expectedTop + i) & 7;
    expectedTags = static_cast<std::uint16_t>((expectedTags & ~(3u << (2 * physical))) | (X87Tag(stack[i]) << (2 * physical)));
    // ST(0) of FRNDINT is its result, judged above.
    if (i == 0 && !pops && bits == 0) continue;
    const TExtendedBits seen = ReadRegister(probe, i);
    if (!Same(seen, stack[i]))
      note(TUnitKind::Stack, "ST(" + std::to_string(i) + ") " + ExtendedText(seen) + ", expected " + ExtendedText(stack[i]));
  }
  std::uint16_t tags = 0;
  std::memcpy(&tags, probe.state + 8, 2);
  if (tags != expectedTags) note(TUnitKind::Stack, "tag word " + HexText(tags, 4) + ", expected " + HexText(expectedTags, 4));
  if (probe.mxcsrAfter != probe.mxcsr)
    note(TUnitKind::Mxcsr, "MXCSR " + HexText(probe.mxcsrAfter, 4) + " after, " + HexText(probe.mxcsr, 4) + " before");
  return kinds;
}

void RunProbe(TX87Probe& probe, TX87ProbeFunction function, const TCaseOperand& operand, std::uint16_t cw,
              std::uint32_t mxcsr, std::uint16_t stale) {
  probe.controlWord = cw;
  probe.staleFlags = stale;
  probe.mxcsr = mxcsr;
  FillOperand(probe, operand);
  std::memset(probe.destination, Guard, sizeof probe.destination);
  function(&probe);
}

// One unit of work: one operation, one width, one rounding, under the three precisions.
struct TItem {
  TX87Operation operation;
  TSweepWidth width;
  unsigned rounding;
  std::vector<TCaseOperand> edges;       // the edge cases, or a case file's cases
  std::vector<TX87Outcome> fileOutcomes;  // a case file's results (then the model is not asked)
  std::vector<std::uint64_t> fileLines;
  std::string fileName;
  std::uint64_t randomBegin = 0, randomEnd = 0;
};

// What an item found.
struct TItemResult {
  std::uint64_t cases = 0, probes = 0;
  std::array<std::uint64_t, UnitKindCount> counts{};
  std::array<std::optional<TUnitCase>, UnitKindCount> firsts;
  std::array<TUnitControlResult, 3> controls;  // by precision, in the order of Precisions
};

class TItemRun {
 public:
  TItemRun(const TItem& item, const TUnitSettings& settings, std::ostream* write)
      : item_(item), settings_(settings), write_(write), function_(ProbeFunction(item.width, item.operation)) {
    for (std::size_t p = 0; p < 3; ++p) result_.controls[p].controlWord = UnitControlWord(Precisions[p], item.rounding);
  }

  TItemResult Run() {
    for (std::size_t i = 0; i < item_.edges.size(); ++i) {
      const std::optional<TX87Outcome> expected =
          item_.fileOutcomes.empty() ? std::nullopt : std::optional(item_.fileOutcomes[i]);
      const std::string source = item_.fileName.empty() ? "edge case " + std::to_string(i + 1)
                                                        : item_.fileName + ":" + std::to_string(item_.fileLines[i]);
      Check(item_.edges[i], expected, UnitMxcsr(item_.rounding, i), [&] { return source; });
    }
    for (std::uint64_t n = item_.randomBegin; n < item_.randomEnd; n += RandomBlock)
      CheckRandomBlock(n, std::min<std::uint64_t>(RandomBlock, item_.randomEnd - n));
    return std::move(result_);
  }

 private:
  static constexpr std::uint64_t RandomBlock = 512;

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
      operands_[i] = RandomCase(item_.width, settings_.seed, first + i);
      const TLoadOutcome loaded = ModelLoad(item_.width, operands_[i]);
      expected_[i] = {item_.operation, ModelX87Operation(item_.operation, loaded, item_.rounding), loaded.value, 0};
    }
    const std::uint32_t mxcsr = UnitMxcsr(item_.rounding, first / RandomBlock);
    const TX87BatchFunction batch = BatchFunction(item_.width, item_.operation);
    bool wholeBlock = false;
    for (std::size_t pass = 0; pass < 4; ++pass) {
      const std::size_t p = pass == 3 ? 0 : pass;
      const std::uint16_t stale = pass == 3 ? AllExceptionFlags : 0;
      std::memset(slots_.data(), Guard, count * sizeof(TX87BatchSlot));
      TX87Batch b{};
      b.controlWord = result_.controls[p].controlWord;
      b.staleFlags = stale;
      b.mxcsr = mxcsr;
      b.operands = reinterpret_cast<std::uintptr_t>(operands_.data());
      b.slots = reinterpret_cast<std::uintptr_t>(slots_.data());
      b.count = static_cast<std::uint32_t>(count);
      b.stride = sizeof(TCaseOperand);
      batch(&b);
      result_.probes += count;
      result_.controls[p].probes += count;
      wholeBlock |= !BatchEndAsExpected(b);
      if (pass == 0 && write_)
        for (std::uint64_t i = 0; i < count; ++i)
          *write_ << UnitCaseLine(item_.operation, item_.width, operands_[i], SlotOutcome(slots_[i])) << '\n';
      for (std::uint64_t i = 0; i < count; ++i)
        suspects_[i] = suspects_[i] || !SlotAsExpected(slots_[i], expected_[i], stale);
    }
    result_.cases += count;
    for (std::uint64_t i = 0; i < count; ++i) {
      if (!wholeBlock && !suspects_[i]) continue;
      --result_.cases;  // counted again by Check
      const std::uint64_t n = first + i;
      Check(operands_[i], std::nullopt, mxcsr, [&] {
        return "random case " + std::to_string(n) + " of seed " + std::to_string(settings_.seed);
      }, false);
    }
  }

  // The state after a batch: the two sentinels where they were, TOP 6, their tags alone, MXCSR
  // as loaded.
  static bool BatchEndAsExpected(const TX87Batch& b) {
    TX87Probe view{};
    std::memcpy(view.state, b.state, sizeof view.state);
    std::uint16_t sw = 0, tags = 0;
    std::memcpy(&sw, b.state + 4, 2);
    std::memcpy(&tags, b.state + 8, 2);
    return ((sw >> 11) & 7) == ProbeTopAfterLoad + 1 && tags == 0x0FFF && Same(ReadRegister(view, 0), X87ProbeSentinels[1]) &&
           Same(ReadRegister(view, 1), X87ProbeSentinels[0]) && b.mxcsrAfter == b.mxcsr;
  }

  bool SlotAsExpected(const TX87BatchSlot& slot, const TExpectation& e, std::uint16_t stale) const {
    const unsigned bits = StoreBits(item_.operation);
    const std::size_t width = bits / 8;
    std::uint16_t sw = 0;
    std::memcpy(&sw, slot.bytes + BatchStatusOffset, 2);
    const std::uint16_t flags = e.outcome.flags | (stale & (X87Invalid | X87Denormal | X87Inexact));
    const bool pops = PopsStack(item_.operation);
    if ((sw & (X87Invalid | X87Denormal | X87Inexact | X87C1)) != flags) return false;
    if ((sw & (OtherFlags | StackFault)) != (stale & OtherFlags)) return false;
    if (((sw >> 11) & 7) != (pops ? ProbeTopAfterLoad + 1 : ProbeTopAfterLoad)) return false;
    const std::uint64_t stored = static_cast<std::uint64_t>(e.outcome.stored);
    if (width != 0 && std::memcmp(slot.bytes + BatchDestinationOffset, &stored, width) != 0) return false;
    for (std::size_t i = 0; i < BatchRegisterOffset; ++i)
      if ((i < BatchDestinationOffset || i >= BatchDestinationOffset + width) && slot.bytes[i] != Guard) return false;
    if (pops) {
      for (std::size_t i = BatchRegisterOffset; i < BatchStatusOffset; ++i)
        if (slot.bytes[i] != Guard) return false;
    } else {
      const TExtendedBits value = bits == 0 ? e.outcome.value : e.loaded;
      TExtendedBits seen{};
      std::memcpy(&seen.significand, slot.bytes + BatchRegisterOffset, 8);
      std::memcpy(&seen.signExponent, slot.bytes + BatchRegisterOffset + 8, 2);
      if (!Same(seen, value)) return false;
    }
    for (std::size_t i = BatchStatusOffset + 2; i < sizeof slot.bytes; ++i)
      if (slot.bytes[i] != Guard) return false;
    return true;
  }

  // What a slot holds: the integer stored, FRNDINT's result, the flags.
  TX87Outcome SlotOutcome(const TX87BatchSlot& slot) const {
    TX87Outcome o;
    const unsigned bits = StoreBits(item_.operation);
    std::uint64_t raw = 0;
    std::memcpy(&raw, slot.bytes + BatchDestinationOffset, bits / 8);
    const unsigned unused = 64 - bits;
    if (bits != 0) o.stored = static_cast<std::int64_t>(raw << unused) >> unused;
    std::memcpy(&o.value.significand, slot.bytes + BatchRegisterOffset, 8);
    std::memcpy(&o.value.signExponent, slot.bytes + BatchRegisterOffset + 8, 2);
    std::uint16_t sw = 0;
    std::memcpy(&sw, slot.bytes + BatchStatusOffset, 2);
    o.flags = sw & (X87Invalid | X87Denormal | X87Inexact | X87C1);
    return o;
  }

  // `writes`: the case's observed outcome goes to the case file being written (the random cases
  // have written theirs from their batch).
  template <typename Source>
  void Check(const TCaseOperand& operand, const std::optional<TX87Outcome>& file, std::uint32_t mxcsr, Source source,
             bool writes = true) {
    const TLoadOutcome loaded = ModelLoad(item_.width, operand);
    // A case file's outcome, or the model's (computed only when there is no file).
    TExpectation e{item_.operation, file ? *file : ModelX87Operation(item_.operation, loaded, item_.rounding),
                   loaded.value, 0};
    if (file) {
      // A case file holds what FIST leaves and what FISTP popped only through the load.
      e.outcome.value = StoreBits(item_.operation) == 0 ? file->value : loaded.value;
    }
    ++result_.cases;
    std::uint32_t kinds[3];
    TX87Outcome observed[3];
    for (std::size_t p = 0; p < 3; ++p) {
      RunProbe(probe_, function_, operand, result_.controls[p].controlWord, mxcsr, 0);
      kinds[p] = Judge(probe_, e, observed[p], nullptr);
      ++result_.probes;
      ++result_.controls[p].probes;
      if (p == 0 && write_ && writes) *write_ << UnitCaseLine(item_.operation, item_.width, operand, observed[0]) << '\n';
      if (p == 0 && kinds[0] != 0) {
        // Held to MXCSR with the x87's own rounding and neither DAZ nor FTZ: when the unit then
        // agrees, it took MXCSR's settings for its own.
        TX87Probe plain{};
        RunProbe(plain, function_, operand, result_.controls[0].controlWord,
                 0x1F80u | (item_.rounding << 13), 0);
        TX87Outcome ignored;
        ++result_.probes;
        if (Judge(plain, e, ignored, nullptr) == 0) {
          Record(Bit(TUnitKind::Mxcsr), 0, operand, e, mxcsr, source, "agrees with MXCSR at the x87's rounding without DAZ and FTZ");
          return;
        }
      }
    }
    // A kind seen under precision extended counts under every precision that shows it too; what
    // another precision shows beyond it depends on the precision control.
    for (std::size_t p = 0; p < 3; ++p) {
      if (kinds[p] == 0) continue;
      if (const std::uint32_t shared = kinds[p] & kinds[0]) Record(shared, p, operand, e, mxcsr, source, {});
      if (kinds[p] & ~kinds[0])
        Record(Bit(TUnitKind::PrecisionControl), p, operand, e, mxcsr, source,
               kinds[0] == 0 ? "agrees under precision extended, not here" : "differs from precision extended");
    }
    if (kinds[0] != 0) return;
    // Stale flags: every exception flag set before the case, masked; the case must leave the same
    // value, C1 and stack, with every flag still set.
    TExpectation stale = e;
    stale.staleFlags = AllExceptionFlags;
    RunProbe(probe_, function_, operand, result_.controls[0].controlWord, mxcsr, AllExceptionFlags);
    TX87Outcome ignored;
    ++result_.probes;
    ++result_.controls[0].probes;
    if (Judge(probe_, stale, ignored, nullptr) != 0)
      Record(Bit(TUnitKind::StaleFlags), 0, operand, stale, mxcsr, source, {});
  }

  // Counts each kind of `kinds` for the control word of precision index p and keeps the first
  // case of each, re-running the probe to take its detail.
  template <typename Source>
  void Record(std::uint32_t kinds, std::size_t p, const TCaseOperand& operand, const TExpectation& e,
              std::uint32_t mxcsr, Source source, const std::string& why) {
    TUnitControlResult& control = result_.controls[p];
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
      RunProbe(again, function_, operand, control.controlWord, mxcsr, e.staleFlags);
      TUnitCase c;
      c.operation = item_.operation;
      c.width = item_.width;
      c.operand = operand;
      c.controlWord = control.controlWord;
      c.mxcsr = mxcsr;
      c.staleFlags = e.staleFlags;
      c.source = source();
      c.expected = e.outcome;
      Judge(again, e, c.observed, &c.detail);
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

  const TItem& item_;
  const TUnitSettings& settings_;
  std::ostream* write_;
  TX87ProbeFunction function_;
  TX87Probe probe_{};
  TItemResult result_;
  std::vector<TCaseOperand> operands_;
  std::vector<TExpectation> expected_;
  std::vector<TX87BatchSlot> slots_;
  std::vector<bool> suspects_;
};

// ---- the unmasked invalid operation ------------------------------------------------------------

struct TSignalRecord {
  bool caught = false;
  int code = 0;
  const void* address = nullptr;
};
thread_local sigjmp_buf* signalJump = nullptr;
thread_local TSignalRecord signalRecord;

void OnSigfpe(int, siginfo_t* info, void*) {
  signalRecord = {true, info->si_code, info->si_addr};
  if (signalJump) siglongjmp(*signalJump, 1);
}

// OnSigfpe as the SIGFPE handler while it lives; the handler it replaced afterwards.
class TSigfpeHandler {
 public:
  TSigfpeHandler() {
    struct sigaction action{};
    action.sa_sigaction = OnSigfpe;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, &previous_);
  }
  ~TSigfpeHandler() { sigaction(SIGFPE, &previous_, nullptr); }
  TSigfpeHandler(const TSigfpeHandler&) = delete;
  TSigfpeHandler& operator=(const TSigfpeHandler&) = delete;

 private:
  struct sigaction previous_{};
};

// Runs the probe with the invalid-operation exception unmasked; the SIGFPE it should raise at the
// probe's FWAIT is caught and left by siglongjmp, the caller's control word and MXCSR loaded again.
TSignalRecord RunUnmasked(TX87Probe& probe, TX87ProbeFunction function, const TCaseOperand& operand, std::uint16_t cw,
                          std::uint32_t mxcsr) {
  sigjmp_buf jump;
  signalRecord = {};
  signalJump = &jump;
  if (sigsetjmp(jump, 1) == 0) {
    RunProbe(probe, function, operand, cw, mxcsr, 0);
  } else {
    X87ProbeRestore(&probe);
  }
  signalJump = nullptr;
  return signalRecord;
}

// The cases of a group for the unmasked pass: the first few edge cases whose operation (not the
// load) is invalid under every rounding.
std::vector<TCaseOperand> UnmaskedCases(TX87Operation operation, TSweepWidth width) {
  std::vector<TCaseOperand> chosen;
  for (const TCaseOperand& operand : UnitEdgeCases(operation, width)) {
    const TLoadOutcome loaded = ModelLoad(width, operand);
    if (loaded.flags & X87Invalid) continue;
    bool invalid = true;
    for (unsigned rounding = 0; rounding < 4; ++rounding)
      invalid &= (ModelX87Operation(operation, loaded, rounding).flags & X87Invalid) != 0;
    if (invalid) chosen.push_back(operand);
    if (chosen.size() == 4) break;
  }
  return chosen;
}

void CheckUnmasked(TUnitGroup& group, std::array<std::uint64_t, UnitKindCount>& counts,
                   std::array<std::optional<TUnitCase>, UnitKindCount>& firsts) {
  const TX87ProbeFunction function = ProbeFunction(group.width, group.operation);
  const void* wait = ProbeWaitAddress(group.width, group.operation);
  std::uint64_t salt = 0;
  for (const TCaseOperand& operand : UnmaskedCases(group.operation, group.width))
    for (unsigned rounding = 0; rounding < 4; ++rounding) {
      const std::uint16_t cw = UnitControlWord(pcExtended, rounding, true);
      const std::uint32_t mxcsr = UnitMxcsr(rounding, ++salt);
      TX87Probe probe{};
      const TSignalRecord signal = RunUnmasked(probe, function, operand, cw, mxcsr);
      ++group.probes;
      std::uint32_t kinds = 0;
      std::string detail;
      const auto note = [&](TUnitKind kind, const std::string& what) {
        kinds |= Bit(kind);
        detail += (detail.empty() ? "" : "; ") + what;
      };
      for (std::uint8_t byte : probe.destination)
        if (byte != Guard) {
          note(TUnitKind::UnmaskedStored, "the destination was written");
          break;
        }
      const unsigned top = (probe.statusWord >> 11) & 7;
      if (top != ProbeTopAfterLoad) note(TUnitKind::UnmaskedPopped, "TOP " + std::to_string(top) + " after the operation, expected " + std::to_string(ProbeTopAfterLoad) + " (not popped)");
      if (!signal.caught)
        note(TUnitKind::UnmaskedSignal, "no SIGFPE at the FWAIT after the operation");
      else if (signal.code != FPE_FLTINV)
        note(TUnitKind::UnmaskedSignal, "SIGFPE with si_code " + std::to_string(signal.code) + ", expected FPE_FLTINV (" + std::to_string(FPE_FLTINV) + ")");
      else if (signal.address != wait)
        note(TUnitKind::UnmaskedSignal, "SIGFPE elsewhere than at the FWAIT after the operation");
      if (!(probe.statusWord & X87Invalid)) note(TUnitKind::MissingInvalid, "IE not set");
      TUnitControlResult& control = group.controls[ControlIndex(pcExtended, rounding)];
      ++control.probes;
      if (kinds == 0) continue;
      ++control.disagreements;
      control.kinds |= kinds;
      TUnitCase c;
      c.operation = group.operation;
      c.width = group.width;
      c.operand = operand;
      c.controlWord = cw;
      c.mxcsr = mxcsr;
      c.source = "invalid operation unmasked";
      const TLoadOutcome loaded = ModelLoad(group.width, operand);
      c.expected = ModelX87Operation(group.operation, loaded, rounding);
      c.observed = c.expected;
      std::uint64_t raw = 0;
      std::memcpy(&raw, probe.destination + ProbeDestinationOffset, std::max(StoreBits(group.operation) / 8, 1u));
      c.observed.stored = static_cast<std::int64_t>(raw);
      c.observed.flags = probe.statusWord & (X87Invalid | X87Denormal | X87Inexact | X87C1);
      c.statusWord = probe.statusWord;
      c.detail = detail;
      if (!control.first) control.first = c;
      for (std::size_t k = 0; k < UnitKindCount; ++k) {
        if (!(kinds >> k & 1)) continue;
        ++counts[k];
        if (!firsts[k]) firsts[k] = c;
      }
    }
}

// ---- the run -----------------------------------------------------------------------------------

constexpr TSweepWidth Widths[3] = {TSweepWidth::Single, TSweepWidth::Double, TSweepWidth::Extended};

std::vector<TItem> ItemsFromModel(const TUnitSettings& s) {
  std::vector<TItem> items;
  const std::uint64_t begin = ShardBegin(s.shard, s.count);
  const std::uint64_t end = ShardEnd(s.shard, s.count);
  for (TX87Operation operation : AllX87Operations)
    for (TSweepWidth width : Widths) {
      if (!s.Selected(operation, width)) continue;
      const std::vector<TCaseOperand> edges = s.edges ? UnitEdgeCases(operation, width) : std::vector<TCaseOperand>{};
      for (unsigned rounding = 0; rounding < 4; ++rounding) {
        TItem item{operation, width, rounding, edges, {}, {}, {}, begin, end};
        items.push_back(std::move(item));
      }
    }
  return items;
}

std::vector<TItem> ItemsFromFiles(const TUnitSettings& settings) {
  const std::string& folder = settings.casesDir;
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_directory(folder, error)) throw TWorkbenchError(folder + ": not a folder of case files");
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().extension() == ".txt") paths.push_back(entry.path());
  if (error) throw TWorkbenchError(folder + ": " + error.message());
  std::ranges::sort(paths);
  if (paths.empty()) throw TWorkbenchError(folder + ": no case files (*.txt)");
  std::vector<TItem> items;
  for (const fs::path& path : paths) {
    std::ifstream in(path);
    if (!in) throw TWorkbenchError(path.string() + ": cannot be opened");
    const TUnitCaseFile file = ReadUnitCaseFile(in, path.string());
    for (TSweepWidth width : Widths) {
      if (!settings.Selected(file.operation, width)) continue;
      TItem item{file.operation, width, file.rounding, {}, {}, {}, path.filename().string(), 0, 0};
      for (const TUnitFileCase& c : file.cases) {
        if (c.width != width) continue;
        item.edges.push_back(c.operand);
        item.fileOutcomes.push_back(c.outcome);
        item.fileLines.push_back(c.line);
      }
      if (!item.edges.empty()) items.push_back(std::move(item));
    }
  }
  return items;
}

}  // namespace

std::string_view UnitKindName(TUnitKind kind) { return KindNames[static_cast<std::size_t>(kind)]; }
std::string_view UnitKindDescription(TUnitKind kind) { return KindDescriptions[static_cast<std::size_t>(kind)]; }

std::optional<TUnitKind> UnitKindFromName(std::string_view name) {
  for (std::size_t k = 0; k < UnitKindCount; ++k)
    if (name == KindNames[k]) return static_cast<TUnitKind>(k);
  return std::nullopt;
}

std::string UnitOperandText(TSweepWidth width, const TCaseOperand& operand) {
  return OperandBitsText(width, operand);
}

std::string UnitResultText(TX87Operation operation, const TX87Outcome& outcome) {
  const unsigned bits = StoreBits(operation);
  if (bits == 0) return ExtendedText(outcome.value);
  const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
  return HexText(static_cast<std::uint64_t>(outcome.stored) & mask, static_cast<int>(bits / 4));
}

std::uint16_t UnitControlWord(unsigned precision, unsigned rounding, bool unmaskInvalid) {
  const std::uint16_t masked = MaskedControlWord(precision, rounding);
  return unmaskInvalid ? static_cast<std::uint16_t>(masked & ~1u) : masked;
}

std::uint32_t UnitMxcsr(unsigned rounding, std::uint64_t salt) {
  const auto other = static_cast<std::uint32_t>((rounding + 1 + salt % 3) & 3);
  return 0x1F80 | 0x8000 | 0x0040 | (other << 13);
}

bool TUnitSettings::Selected(TX87Operation operation, TSweepWidth width) const {
  return (operations.empty() || std::ranges::find(operations, operation) != operations.end()) &&
         (widths.empty() || std::ranges::find(widths, width) != widths.end());
}

bool TUnitGroup::Conforms() const {
  return std::ranges::all_of(kinds, [](const TUnitKindResult& k) { return k.known; });
}

bool TUnitReport::Conforms() const {
  return std::ranges::all_of(groups, [](const TUnitGroup& g) { return g.Conforms(); });
}

TUnitReport RunUnitCheck(const TUnitSettings& settings) {
  const auto start = std::chrono::steady_clock::now();
  TUnitReport report;
  report.settings = settings;
  const std::vector<TItem> items = settings.casesDir.empty() ? ItemsFromModel(settings) : ItemsFromFiles(settings);
  if (!settings.writeDir.empty()) {
    std::error_code error;
    std::filesystem::create_directories(settings.writeDir, error);
    if (error) throw TWorkbenchError(settings.writeDir + ": " + error.message());
  }

  std::vector<TItemResult> results(items.size());
  std::atomic<std::size_t> next{0};
  std::mutex failureLock;
  std::string failure;
  const auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < items.size();) {
      const TItem& item = items[i];
      if (settings.writeDir.empty()) {
        results[i] = TItemRun(item, settings, nullptr).Run();
        continue;
      }
      try {
        TOutputFile out((std::filesystem::path(settings.writeDir) /
                         UnitCaseFileName(item.operation, item.width, item.rounding)).string());
        WriteUnitCaseFileHeader(out.Stream(), item.operation, item.rounding);
        results[i] = TItemRun(item, settings, &out.Stream()).Run();
        out.Commit();
      } catch (const TWorkbenchError& error) {
        std::lock_guard lock(failureLock);
        failure = error.what();
      }
    }
  };
  const unsigned threads = std::max(1u, std::min<unsigned>(settings.threads ? settings.threads : std::thread::hardware_concurrency(),
                                                           static_cast<unsigned>(items.size())));
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
  if (!failure.empty()) throw TWorkbenchError(failure);

  // Gather by operation and width, the items in order.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const TItem& item = items[i];
    auto group = std::ranges::find_if(report.groups, [&](const TUnitGroup& g) {
      return g.operation == item.operation && g.width == item.width;
    });
    if (group == report.groups.end()) {
      TUnitGroup fresh{item.operation, item.width, 0, 0, {}, {}};
      for (unsigned p : Precisions)
        for (unsigned rounding = 0; rounding < 4; ++rounding)
          fresh.controls[ControlIndex(p, rounding)].controlWord = UnitControlWord(p, rounding);
      report.groups.push_back(std::move(fresh));
      group = report.groups.end() - 1;
    }
    const TItemResult& r = results[i];
    // The model's cases run under each rounding; a case file's under its own.
    if (!settings.casesDir.empty() || item.rounding == 0) group->cases += r.cases;
    group->probes += r.probes;
    for (std::size_t p = 0; p < 3; ++p) {
      TUnitControlResult& control = group->controls[ControlIndex(Precisions[p], item.rounding)];
      control.probes += r.controls[p].probes;
      control.disagreements += r.controls[p].disagreements;
      control.kinds |= r.controls[p].kinds;
      if (!control.first) control.first = r.controls[p].first;
    }
  }
  // Kinds in TUnitKind order, the first case of each by item order; then the unmasked pass, on
  // this thread, for the model's groups.
  const TSigfpeHandler handler;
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
    if (settings.casesDir.empty()) CheckUnmasked(group, counts, firsts);
    for (std::size_t k = 0; k < UnitKindCount; ++k)
      if (counts[k] != 0) group.kinds.push_back({static_cast<TUnitKind>(k), counts[k], *firsts[k], false});
  }
  // In the order of the operations, then of the widths, whatever the order of the files.
  const auto place = [](const TUnitGroup& g) {
    return static_cast<std::size_t>(g.operation) * 3 + static_cast<std::size_t>(std::ranges::find(Widths, g.width) - std::begin(Widths));
  };
  std::ranges::stable_sort(report.groups, {}, place);
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return report;
}
