// Case runs: the selected candidates checked case by case under each chosen control word, the
// reference checked against the store model. The report is a plain value with a JSON round trip,
// so that the JSON of the shards of a run can be read back and merged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "harness/cases/case_file.h"
#include "core/control_settings.h"
#include "harness/cases/case_check.h"
#include "harness/progress.h"
#include "harness/routine.h"

#include <nlohmann/json.hpp>

// Part K (1-based) of N equal parts of a run.
struct TShard {
  std::uint64_t index = 1;
  std::uint64_t of = 1;
  friend bool operator==(const TShard&, const TShard&) = default;
};

// "K/N" with 1 <= K <= N; TWorkbenchError otherwise.
TShard ParseShard(const std::string& text);

// The first item and the number of items of the shard of `total` items: [(K-1)T/N, KT/N).
std::uint64_t ShardBegin(const TShard& shard, std::uint64_t total);
std::uint64_t ShardEnd(const TShard& shard, std::uint64_t total);

// What a case run checks, as its report states it.
struct TCaseRunSettings {
  std::string cases;         // "edges", "random" or "file"
  std::uint64_t count = 0;   // random: the cases of the whole run
  std::uint64_t seed = 0;    // random
  std::optional<TShard> shard;
  std::string file;          // the case file's name
  bool flagsAll = false;     // the precision flag compared too
};

struct TCaseRunEntry {
  std::string label;
  TSweepWidth width;
  TControlChoice control;
  TCaseCheckResult result;
  std::optional<std::uint64_t> firstLine;  // case file: the line of the first disagreement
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
  std::vector<TRoutine> candidates;
  std::vector<TControlChoice> controls;
  bool matrix = false;
  std::optional<std::string> write;  // a case file to write first
  TCaseFile caseFile;                // cases "file": its cases
};

// Runs the request (writing the case file first when asked), `progress` told before each
// candidate's run. A routine from outside the program (TRoutine::isolatedSeconds) runs in a child
// process of its own, once per control word.
TCaseRunReport RunCases(const TCaseRunRequest& request, const TProgressReport& progress = {});

// The texts of an entry: its indented detail line ("  random: 1000 cases checked, all agreed"),
// and for an entry whose reference disagreed with the store model, the indented line that says so.
std::string CaseDetailLine(const TCaseRunReport& report, const TCaseRunEntry& entry);
std::string CaseUnitFaultLine(const TCaseRunEntry& entry, bool flagsAll);

// The JSON document of a report (what --json prints) and back. CaseReportFromJson throws
// TWorkbenchError for a document that is not the JSON of a case run.
nlohmann::ordered_json CaseReportJson(const TCaseRunReport& report);
TCaseRunReport CaseReportFromJson(const nlohmann::json& document);
