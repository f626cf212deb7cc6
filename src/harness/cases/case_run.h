// Case runs: the selected candidates checked case by case under each chosen control word, the
// reference checked against the store model. The report is a plain value; its views (lines, JSON
// read back for merges, JUnit) are in case_views.h and case_junit.h.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/control_settings.h"
#include "core/errors.h"
#include "harness/cases/case_check.h"
#include "harness/cases/case_stream.h"
#include "harness/machine/run_origin.h"
#include "harness/progress.h"
#include "harness/routine.h"
#include "harness/shards/shards.h"

// What a case run checks, as its report states it.
struct TCaseRunSettings {
  std::string cases;        // "edges", "random" or "file"
  std::uint64_t count = 0;  // random: the cases of the whole run
  std::uint64_t seed = 0;   // random
  std::optional<TShard> shard;
  std::string file;       // the case file's name ("standard input" for "-")
  bool flagsAll = false;  // the precision flag compared too
  // The disagreements listed per entry, the lowest-numbered; 0 for all of them.
  std::uint64_t maxDisagreements = DefaultListedDisagreements;
};

struct TCaseRunEntry {
  std::string label;
  TSweepWidth width;
  TControlChoice control;
  TCaseCheckResult result;
  // What stopped the run: a change of the x87 unit by the routine, or why a loaded routine's child
  // process gave no result. A run with an error never passes.
  std::optional<std::string> error;
  // A merged run's first unit disagreement: where it was found ("the machine of PART (...)"),
  // since its parts ran on several machines; none for a run of this machine.
  std::optional<std::string> unitMachine;

  bool Passed() const { return result.Passed() && !error; }
};

struct TCaseRunReport {
  TCaseRunSettings settings;
  bool matrix = false;
  std::vector<TCaseRunEntry> entries;
  TRunOrigin origin;  // of a merged run: its first part's

  // The reference disagreed with the store model somewhere: no verdict of the run is trusted.
  bool UnitFaulty() const;
  // Every entry passed, and the unit is not at fault.
  bool Passed() const;
  // An entry's run stopped with an error.
  bool Failed() const;
  // The verdict of an entry in this run: never "Passed" in a run whose unit is at fault.
  std::string_view Verdict(const TCaseRunEntry& entry) const;
};

struct TCaseRunRequest {
  TCaseRunSettings settings;
  std::vector<TRoutine> candidates;
  std::vector<TControlChoice> controls;
  bool matrix = false;
  std::optional<std::string> write;    // a case file to write first ("-": standard output)
  bool writeTestFloat = false;         // in testfloat_gen's form: its lines, no head, one width
  TCaseFileInput* caseFile = nullptr;  // cases "file": the file, read once per candidate
  unsigned threads = 0;                // 0: one per CPU the job was given
};

// Runs the request (writing the case file first when asked), `progress` told before each
// candidate's run. A routine from outside the program (TRoutine::isolatedSeconds) runs in a child
// process of its own, once per control word. A case file's cases are named by their lines (the
// TCaseDisagreement and TCaseUnitChange indices); a candidate of a width the file does not hold
// throws TWorkbenchError saying what it holds; a random run's shard of more parts than cases
// throws TShardError.
TCaseRunReport RunCases(const TCaseRunRequest& request, const TProgressReport& progress = {});

// A case file that names no rounding (as testfloat_gen's) for a run that names none either.
class TCaseFileWithoutRounding : public TWorkbenchError {
 public:
  explicit TCaseFileWithoutRounding(const std::string& file) : TWorkbenchError(file + " has no '# rounding' line") {}
};

// Opens the case file at `path` ("-": standard input) for the request, to be read once per
// candidate and control word (and once more to learn its widths when `candidatesNamed` is
// false), sets request.caseFile and the file's name in the settings, and fits the request to
// the file. Every control word takes the file's rounding, which `rounding` (the one the run was
// given, if any) must agree with (TWorkbenchError), or `rounding` for a file that names none
// (TCaseFileWithoutRounding when neither does). The candidates: with none named, those of the
// request of a width the file holds (TWorkbenchError when none is); named, each must be of the
// width of a file that names its function.
std::unique_ptr<TCaseFileInput> OpenCaseFileFor(const std::string& path, TCaseRunRequest& request, bool candidatesNamed,
                                                const std::optional<std::string>& rounding);

// The widths of `candidates`, each once, in the order they first come.
std::vector<TSweepWidth> WidthsOf(const std::vector<TRoutine>& candidates);
// Whether any of them is a loaded routine, whose checks run in a child process.
bool AnyIsolated(const std::vector<TRoutine>& candidates);
