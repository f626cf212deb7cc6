// The unit check's report as the command line shows it: lines, one JSON document, JUnit XML.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "harness/unit/unit_check.h"

// `knownFailuresFile`: the file's name, for the lines on the known failures; empty without one.
std::string UnitReportText(const TUnitReport& report, const std::string& knownFailuresFile);
nlohmann::ordered_json UnitReportJson(const TUnitReport& report);
// One test case per operation, width and control word; a control word that showed only known
// kinds is skipped with the kinds named.
std::string UnitReportJUnit(const TUnitReport& report);
