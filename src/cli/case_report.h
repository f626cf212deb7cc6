// A case run's report as validate --cases prints it: lines or one JSON document.
#pragma once

#include <iosfwd>

#include "harness/cases/case_run.h"

// Prints the report and returns its exit status: 0 when every candidate agreed, 1 when one
// disagreed, 2 when a run stopped with an error, 3 when the reference disagreed with the model
// anywhere (whatever the candidates did). The lines or the document go to `out`.
int PrintCaseReport(const TCaseRunReport& report, bool json, std::ostream& out);
