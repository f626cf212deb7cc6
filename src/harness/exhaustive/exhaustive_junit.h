// An exhaustive run's record as JUnit test cases (report/junit_xml.h): one per candidate and
// rounding mode, failed with its first disagreement; an error for a candidate whose check gave
// no result; the x87 unit's disagreement with the store model under a mode as a failed case of
// its own.
#pragma once

#include "harness/exhaustive/exhaustive_run.h"
#include "harness/report/junit_xml.h"

TJUnitSuite ExhaustiveRunJUnit(const TExhaustiveRun& run);
