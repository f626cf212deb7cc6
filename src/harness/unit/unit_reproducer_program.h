// A disagreement's reproducer as a program of its own: GNU assembly for the C compiler's driver
// (`cc repro.S -o repro`, with Debian's position-independent default, or with -m32) that sets the
// unit up as the check did, runs the case, prints what it read and what the hardware gives, and
// exits 1 where they differ, 0 where they agree. An unmasked case catches its SIGFPE and compares
// its si_code and the destination in the handler. Every kind has one: `memory` compares the
// bytes around the result too, `stack-registers` the registers below the operand; a crash or a
// hang (whose work item died somewhere among its probes) runs the group's first ordinary edge
// case with the signals that end a process caught and an alarm after 10 s, exit status 1 for
// either.
#pragma once

#include <string>
#include <vector>

#include "harness/unit/unit_check.h"

// "fistp-m16-double-missing-ie.S".
std::string UnitReproducerFileName(const TUnitCase& c, TUnitKind kind);
std::string UnitReproducerFileName(TX87Operation operation, TSweepWidth width, TUnitKind kind);
// The program; `sse`: the CPU has SSE (MXCSR set and compared).
std::string UnitReproducerProgram(const TUnitCase& c, TUnitKind kind, bool sse);

struct TUnitReport;
struct TUnitReproducerFile {
  std::string name, program;
};
// The report's reproducers, one for each kind of each group, in the report's order.
std::vector<TUnitReproducerFile> UnitReproducerFiles(const TUnitReport& report);
