// The views of the unit check's report: its lines, one JSON document, JUnit XML.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "harness/unit/unit_check.h"

// The last line: "The x87 unit conforms.", "... conforms but for known failures.", or why not.
std::string UnitVerdictText(const TUnitReport& report);
// The lines; the known failures under the name of their file (the settings').
std::string UnitReportText(const TUnitReport& report);
nlohmann::ordered_json UnitReportJson(const TUnitReport& report);
// One test case per operation, width and control word; a control word that showed only known
// kinds is skipped with the kinds named.
std::string UnitReportJUnit(const TUnitReport& report);
// TAP (version 13, which TAP 14 readers read as well: prove 3.44 refuses a version-14 line, and
// nothing here needs 14's subtests): a test point per operation, width and control word, in the order of JUnit's
// test cases; one that shows only known kinds is "not ok" with "# TODO known failures: ...", a
// group not probed "ok" with "# SKIP not probed: ..."; each failure with a YAML block of its
// count, kinds and first case. A known failure that no longer occurs is a last point, failing
// with failOnFixed, a TODO without. `more`: test points of the caller's own after them, each as
// "ok %N - NAME" or "not ok %N - NAME" with its YAML block, %N standing for its number (the
// bootable image's exception-delivery probes and crashed groups).
std::string UnitReportTap(const TUnitReport& report, const std::vector<std::string>& more = {});
