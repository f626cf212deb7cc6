// The unit check: the x87 unit the program runs on, held to the exact models of every integer
// store and FRNDINT (x87_operation_model.h), or to the results a run on real hardware wrote
// (unit_case_file.h). Each case runs through a probe (x87_probe.h) under all twelve control
// words (four roundings, three precisions, every exception masked) with MXCSR set to another
// rounding with DAZ and FTZ; then again with every exception flag left set from before (stale
// flags); and a few invalid cases of each operation run with the invalid-operation exception
// unmasked. Random cases run through batch probes (x87_probe.h), which check each case's value,
// flags, C1, TOP, the value FIST leaves and the guard bytes, and the other registers, the tag word
// and MXCSR once per batch; a case that shows any difference there is run again through the
// single probes, which sort it. Every disagreement is sorted into a kind, and the report (a plain
// record, printed by the front ends) gives each kind's count and first case.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/x87_operation_model.h"
#include "core/width.h"
#include "harness/cases/case_operand.h"
#include "harness/shards/shards.h"

enum class TUnitKind : std::uint8_t {
  Value,             // a wrong integer (or FRNDINT result) where the model's is in range
  Indefinite,        // a wrong or saturated indefinite: the model stores the indefinite
  MissingInvalid,    // IE
  SpuriousInvalid,
  MissingDenormal,   // DE
  SpuriousDenormal,
  MissingInexact,    // PE
  SpuriousInexact,
  SpuriousFlag,      // ZE, OE, UE or ES set where no operation here may set them
  C1,                // C1 wrong: it tells whether an inexact result was rounded away from zero
  Stack,             // TOP, the tag word, SF, the other registers, or the value FIST leaves
  Memory,            // bytes around the destination written (for FRNDINT: any byte)
  Mxcsr,             // MXCSR changed, or a result that depends on MXCSR's rounding, DAZ or FTZ
  PrecisionControl,  // a result that depends on the precision control
  StaleFlags,        // a result that depends on exception flags left set before the case
  UnmaskedStored,    // invalid operation unmasked: something was stored
  UnmaskedPopped,    // ... the register stack was popped
  UnmaskedSignal,    // ... no SIGFPE with FPE_FLTINV at the next waiting instruction
};
inline constexpr std::size_t UnitKindCount = 18;

// "value", "indefinite", "missing-IE", "spurious-IE", "missing-DE", "spurious-DE", "missing-PE",
// "spurious-PE", "spurious-flag", "C1", "stack", "memory", "MXCSR", "precision-control",
// "stale-flags", "unmasked-stored", "unmasked-popped", "unmasked-signal".
std::string_view UnitKindName(TUnitKind kind);
std::optional<TUnitKind> UnitKindFromName(std::string_view name);
// What the kind means, in a few words.
std::string_view UnitKindDescription(TUnitKind kind);

// One probe of one case, with what it must leave and what it left.
struct TUnitCase {
  TX87Operation operation = TX87Operation::Fistp64;
  TSweepWidth width = TSweepWidth::Double;
  TCaseOperand operand;
  std::uint16_t controlWord = 0;
  std::uint32_t mxcsr = 0;
  std::uint16_t staleFlags = 0;  // flags left set before the case (the stale-flags pass)
  // Where the case comes from: "edge case 12", "random case 7 of seed 1", "FILE:LINE".
  std::string source;
  TX87Outcome expected;  // the model's, or a case file's
  TX87Outcome observed;  // `flags`: the IE, DE, PE and C1 bits of the status word
  std::uint16_t statusWord = 0;  // the whole observed status word
  // For the kinds beyond value and flags: what differed ("TOP 6, expected 5", "no SIGFPE", ...).
  std::string detail;
};

struct TUnitKindResult {
  TUnitKind kind;
  std::uint64_t count = 0;  // probes that showed it
  TUnitCase first;
  bool known = false;       // listed in the known failures
};

// One control word's result in a group: what JUnit reports per operation, width and word.
struct TUnitControlResult {
  std::uint16_t controlWord = 0;
  std::uint64_t probes = 0;
  std::uint64_t disagreements = 0;
  std::uint32_t kinds = 0;  // bit k: TUnitKind k was seen
  std::optional<TUnitCase> first;
};

// One operation on operands of one width.
struct TUnitGroup {
  TX87Operation operation;
  TSweepWidth width;
  std::uint64_t cases = 0;   // distinct operands
  std::uint64_t probes = 0;  // probes run (each case under twelve words, and the other passes)
  std::vector<TUnitKindResult> kinds;  // in the order of TUnitKind
  std::array<TUnitControlResult, 12> controls;
  bool Conforms() const;  // no kind, or only known ones
};

// A line of a known-failures file: an operation, a width and a kind, each of them or "*".
struct TKnownFailure {
  std::string operation;  // "FISTP m16", ... or "*"
  std::string width;      // "single", "double", "extended" or "*"
  std::string kind;       // a kind's name or "*"
  std::uint64_t line = 0;
  bool occurred = false;  // matched a disagreement of the run: "known"
  bool checked = false;   // names an operation and width the run checked; if not occurred: "fixed"
};

struct TUnitSettings {
  bool edges = true;
  std::uint64_t count = 0;  // random cases per operation and width (the whole run's)
  std::uint64_t seed = 1;
  TShard shard;             // the part of the random cases
  std::string casesDir;     // held to the case files there instead of the model
  unsigned threads = 0;     // 0: all cores
  std::string writeDir;     // also write this machine's observed results there
  // Only these operations and operand widths (empty: all).
  std::vector<TX87Operation> operations;
  std::vector<TSweepWidth> widths;
  bool Selected(TX87Operation operation, TSweepWidth width) const;
};

struct TUnitReport {
  TUnitSettings settings;
  std::vector<TUnitGroup> groups;
  std::vector<TKnownFailure> knownFailures;
  double seconds = 0;
  bool Conforms() const;
};

// The control word of the check: every exception masked (the invalid-operation exception too,
// unless `unmaskInvalid`), the infinity-control bit set as at start-up.
std::uint16_t UnitControlWord(unsigned precision, unsigned rounding, bool unmaskInvalid = false);
// MXCSR for a case run under x87 rounding `rounding`: another rounding (rotated by `salt`, so
// each of the other three is met), DAZ and FTZ set, every SSE exception masked.
std::uint32_t UnitMxcsr(unsigned rounding, std::uint64_t salt);

// The texts of a case's values in reports: an operand as "0x3FFF8000000000000000" (Extended:
// sign and exponent, then the significand) or "0x3FF0000000000000"; what an operation left as the
// stored integer at its width ("0x8000") or FRNDINT's st(0) as an Extended.
std::string UnitOperandText(TSweepWidth width, const TCaseOperand& operand);
std::string UnitResultText(TX87Operation operation, const TX87Outcome& outcome);

// Runs the check. Throws TWorkbenchError for a case folder that cannot be read or holds a
// malformed file, and for a write folder that cannot be written.
TUnitReport RunUnitCheck(const TUnitSettings& settings);

// Marks the report's kinds that the known failures name, and each known failure that occurred.
void ApplyKnownFailures(TUnitReport& report, std::vector<TKnownFailure> known);
// Reads a known-failures file's text: one "OPERATION WIDTH KIND" a line ("FISTP m16 double
// missing-IE", "FRNDINT * value", "* * C1"), '#' starting a comment. Throws TWorkbenchError
// "NAME:LINE: what is wrong".
std::vector<TKnownFailure> ReadKnownFailures(std::string_view text, const std::string& name);
