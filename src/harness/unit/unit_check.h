// The unit check's record and its run: the x87 unit the program runs on, held to the exact models
// of every integer store and FRNDINT (x87_operation_model.h), or to the results a run on real
// hardware wrote (unit_case_file.h). Each case runs through a probe (x87_probe.h) under all twelve control
// words (four roundings, three precisions, every exception masked) with MXCSR set to another
// rounding with DAZ and FTZ; then again with every exception flag left set from before (stale
// flags); and a few invalid cases of each operation run with the invalid-operation exception
// unmasked. Random cases run through batch probes (x87_probe.h), which check each case's value,
// flags, C1, TOP, the value FIST leaves and the guard bytes, and the other registers, the tag word
// and MXCSR once per batch; a case that shows any difference there is run again through the
// single probes, which sort it. Every disagreement is sorted into a kind (unit_kinds.h), and the
// report (a record with its settings; unit_views.h gives its text, JSON, JUnit and TAP) holds
// each kind's count and first case.
//
// The pieces: the judging of one probe (unit_judging.h), the masked runs of one operation, width
// and rounding (unit_masked_run.h), the unmasked pass (unit_unmasked_run.h) and the gathering of
// a report (unit_report.h) use no operating-system call, so a freestanding build can run them;
// threads, signals, clocks (unit_system.h) and files (unit_case_folder.h) lie in files of their
// own, and RunUnitCheck below puts them together.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/width.h"
#include "core/x87_operation_model.h"
#include "harness/cases/case_operand.h"
#include "harness/shards/shards.h"
#include "harness/unit/unit_cpu.h"
#include "harness/unit/unit_kinds.h"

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
  TX87Outcome expected;          // the model's, or a case file's
  TX87Outcome observed;          // `flags`: the IE, DE, PE and C1 bits of the status word
  std::uint16_t statusWord = 0;  // the whole observed status word
  // For the kinds beyond value and flags: what differed ("TOP 6, expected 5", "no SIGFPE", ...).
  std::string detail;
  // For the encoding of a work item's result (isolation/child_result.h).
  auto Fields() {
    return std::tie(operation, width, operand, controlWord, mxcsr, staleFlags, source, expected, observed, statusWord,
                    detail);
  }
};

struct TUnitKindResult {
  TUnitKind kind;
  std::uint64_t count = 0;  // probes that showed it
  TUnitCase first;
  bool known = false;  // listed in the known failures
};

// One control word's result in a group: what JUnit reports per operation, width and word.
struct TUnitControlResult {
  std::uint16_t controlWord = 0;
  std::uint64_t probes = 0;
  std::uint64_t disagreements = 0;
  std::uint32_t kinds = 0;  // bit k: TUnitKind k was seen
  std::optional<TUnitCase> first;
  // The time its probes took: each work item's measured time shared among its three control
  // words by their probes (their probes run interleaved, case by case).
  double seconds = 0;
  auto Fields() { return std::tie(controlWord, probes, disagreements, kinds, first, seconds); }
};

// One operation on operands of one width.
struct TUnitGroup {
  TX87Operation operation = TX87Operation::Fistp64;
  TSweepWidth width = TSweepWidth::Double;
  std::uint64_t cases = 0;             // distinct operands
  std::uint64_t probes = 0;            // probes run (each case under twelve words, and the other passes)
  std::vector<TUnitKindResult> kinds;  // in the order of TUnitKind
  std::array<TUnitControlResult, 12> controls;
  double seconds = 0;     // the time its work items and its unmasked pass took
  std::string notProbed;  // why the group did not run ("the CPU has no SSE3"); empty when it ran
  bool Conforms() const;  // no kind, or only known ones (a group not probed shows none)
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
  TShard shard;                   // the part of the random cases
  std::string casesDir;           // held to the case files there instead of the model
  unsigned threads = 0;           // 0: all cores
  std::string writeDir;           // also write this machine's observed results there
  std::string knownFailuresFile;  // the kinds to expect (ReadKnownFailures), read before the run
  // Only these operations and operand widths (empty: all).
  std::vector<TX87Operation> operations;
  std::vector<TSweepWidth> widths;
  // The CPU the check takes itself to run on; CPUID's word when not given (tests give one).
  std::optional<TUnitCpu> cpu;
  // A known failure that no longer occurs ("fixed") makes the run fail.
  bool failOnFixed = false;
  // A work item (an operation, width and rounding, or a group's unmasked and stack cases) runs in
  // a process of its own; one that gives no result in this time is killed: the kind "hung".
  double hangSeconds = 120;
  // For the tests of that isolation: every work item of this group executes UD2 (SIGILL) or
  // waits for ever in place of its probes.
  struct TInjectedFault {
    TX87Operation operation;
    TSweepWidth width;
    bool hangs;
  };
  std::optional<TInjectedFault> injectedFault;
  // For the tests of the load group: FLD of operands of this width gives them rounded to the
  // precision control (UnitOperandRoundedByPrecision) in every masked probe, the load's own and
  // the operations' after it.
  std::optional<TSweepWidth> injectedRoundingLoad;
  bool Selected(TX87Operation operation, TSweepWidth width) const;
};

// A part left out, beyond whole groups, and why: "MXCSR", "the CPU has no SSE"; "FISTP m16 double
// down, up", "no case file".
struct TUnitNotProbed {
  std::string part, reason;
};

struct TUnitReport {
  TUnitSettings settings;
  TUnitCpu cpu;  // the machine it ran on, as CPUID says
  std::vector<TUnitNotProbed> notProbed;
  std::vector<TUnitGroup> groups;
  std::vector<TKnownFailure> knownFailures;
  double seconds = 0;
  // Every group conforms (only known failures shown), and with failOnFixed no known failure is
  // fixed.
  bool Conforms() const;
  bool FixedKnownFailures() const;  // a known failure of a checked group that did not occur
  bool KnownFailuresShown() const;  // a group shows a known kind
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

// The operation a user names ("FISTP m16", "fistp-m16", "FRNDINT"); an unknown name throws
// TWorkbenchError listing the names in the form "fistp-m16".
TX87Operation UnitOperationNamed(const std::string& name);

// Runs the check, the known failures applied. Throws TWorkbenchError for a known-failures file or
// a case folder that cannot be read or is malformed, and for a write folder that cannot be
// written.
TUnitReport RunUnitCheck(const TUnitSettings& settings);

// Marks the report's kinds that the known failures name, and each known failure that occurred.
void ApplyKnownFailures(TUnitReport& report, std::vector<TKnownFailure> known);
// Reads a known-failures file's text: one "OPERATION WIDTH KIND" a line ("FISTP m16 double
// missing-IE", "FRNDINT * value", "* * C1"), '#' starting a comment. Throws TWorkbenchError
// "NAME:LINE: what is wrong".
std::vector<TKnownFailure> ReadKnownFailures(std::string_view text, const std::string& name);
