// The views of a case run's report: its text lines and its JSON document, which merge reads back.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "harness/cases/case_run.h"

// An entry's detail ("random: 1000 cases checked, all agreed") and, for an entry whose reference
// disagreed with the store model, the words that say so.
std::string CaseDetailText(const TCaseRunSettings& settings, const TCaseRunEntry& entry);
std::string CaseUnitFaultText(const TCaseRunEntry& entry, bool flagsAll);
// The disagreements listed after the first, each as the detail gives the first ("then at case
// 17: 2.5 (bits 0x40200000), reference 3 (...), candidate 2 (...)").
std::vector<std::string> CaseFurtherDisagreementTexts(const TCaseRunSettings& settings, const TCaseRunEntry& entry);

// The report's lines: per entry the report line (with --matrix's column), its detail indented,
// and the unit's fault once per width and control word.
std::vector<std::string> CaseReportLines(const TCaseRunReport& report);

// An entry's JSON, with its verdict in the run it belongs to.
nlohmann::ordered_json CaseEntryJson(const TCaseRunSettings& settings, const TCaseRunEntry& entry,
                                     std::string_view verdict);

// The JSON document of a report (what --json prints) and back. CaseReportFromJson throws
// TWorkbenchError for a document that is not the JSON of a case run.
nlohmann::ordered_json CaseReportJson(const TCaseRunReport& report);
TCaseRunReport CaseReportFromJson(const nlohmann::json& document);
