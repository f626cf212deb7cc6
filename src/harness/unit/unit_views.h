// The views of the unit check's report: its lines, one JSON document, JUnit XML.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "harness/unit/unit_check.h"

// The lines; the known failures under the name of their file (the settings').
std::string UnitReportText(const TUnitReport& report);
nlohmann::ordered_json UnitReportJson(const TUnitReport& report);
// One test case per operation, width and control word; a control word that showed only known
// kinds is skipped with the kinds named.
std::string UnitReportJUnit(const TUnitReport& report);
