// A case run's record as JUnit test cases (report/junit_xml.h), for CI systems: one per candidate
// and control word, failed with its first disagreement, an error when the run stopped or gave no
// result; and the x87 unit's disagreement with the store model as a failed case of its own.
#pragma once

#include "harness/cases/case_run.h"
#include "harness/report/junit_xml.h"

TJUnitSuite CaseRunJUnit(const TCaseRunReport& report);
