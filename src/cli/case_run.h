// validate --cases and --cases-file: the selected candidates checked case by case under each
// chosen control word, the reference checked against the store model, reported as lines or JSON.
// The report is a plain value, so that the JSON of the shards of a run can be read back and
// merged (the merge command).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_candidates.h"
#include "cli/control_settings.h"
#include "harness/case_check.h"
#include "harness/cases/case_stream.h"
#include "harness/cases/shard.h"

#include <nlohmann/json.hpp>

// What a case run checks, as its report states it.
struct TCaseRunSettings {
  std::string cases;         // "edges", "random" or "file"
  std::uint64_t count = 0;   // random: the cases of the whole run
  std::uint64_t seed = 0;    // random
  std::optional<TShard> shard;
  std::string file;          // the case file's name ("standard input" for "-")
  bool flagsAll = false;     // the precision flag compared too
};

struct TCaseRunEntry {
  std::string label;
  TSweepWidth width;
  TControlChoice control;
  TCaseCheckResult result;
  // What stopped the run: a change of the x87 unit by the routine, or why a loaded routine's child
  // process gave no result. A run with an error never passes.
  std::optional<std::string> error;

  bool Passed() const { return result.Passed() && !error; }
};

struct TCaseRunReport {
  TCaseRunSettings settings;
  bool matrix = false;
  std::vector<TCaseRunEntry> entries;
};

struct TCaseRunRequest {
  TCaseRunSettings settings;
  std::vector<TCliCandidate> candidates;
  std::vector<TControlChoice> controls;
  bool matrix = false;
  bool json = false;
  std::optional<std::string> write;  // --write FILE ("-": standard output)
  bool writeTestFloat = false;       // --write-format testfloat: testfloat_gen's lines, no head
  TCaseFileInput* caseFile = nullptr;  // --cases-file: the file, read once per candidate
  std::optional<std::string> junit;  // --junit FILE
};

// Runs the request (writing the case file first when asked) and prints its report. A routine
// from outside the program (TCliCandidate::isolatedSeconds) runs in a child process of its own,
// once per control word. Returns 0 when every candidate agreed, 1 when one disagreed, 2 when a
// run stopped with an error, 3 when the reference disagreed with the model anywhere (whatever
// the candidates did).
int RunCases(const TCaseRunRequest& request);

// Prints the report as lines or as one JSON document on `out` and returns its exit status as above.
int PrintCaseReport(const TCaseRunReport& report, bool json, std::ostream& out);

// The JSON document of a report (what --json prints) and back. ReportFromJson throws TUsageError
// for a document that is not the JSON of a case run.
nlohmann::ordered_json CaseReportJson(const TCaseRunReport& report);
TCaseRunReport CaseReportFromJson(const nlohmann::json& document);
