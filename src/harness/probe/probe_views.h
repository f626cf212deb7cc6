// The views of a probe's record: the lines convert prints.
#pragma once

#include <string>
#include <vector>

#include "harness/probe/probe_run.h"

// The flags a conversion raised, "invalid", "inexact", or "none".
std::string ProbeFlagsText(const TStoreOutcome& outcome);

// A head line with the operand as the routines got it ("Double 0x43E0000000000000
// (9223372036854775808) under extended/nearest, every exception masked:"), then one line per
// conversion that gave a result, "<label>\t<integer>\t<flags>", the integer as the window's I
// field shows it. A failed routine has no line: its failure is the caller's to report.
std::vector<std::string> ProbeLines(const TProbeRecord& record);
