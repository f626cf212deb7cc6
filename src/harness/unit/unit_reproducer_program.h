// A disagreement's reproducer as a program of its own: GNU assembly for the C compiler's driver
// (`cc repro.S -o repro`, with Debian's position-independent default, or with -m32) that sets the
// unit up as the check did, runs the case, prints what it read and what the hardware gives, and
// exits 1 where they differ, 0 where they agree. An unmasked case catches its SIGFPE and compares
// its si_code and the destination in the handler.
#pragma once

#include <string>

#include "harness/unit/unit_check.h"

// Whether a kind has such a program: not a crash or a hang (no case to run), nor the kinds that
// only the bits of the registers below or the bytes around the destination show.
bool UnitReproducerProgramFor(TUnitKind kind);
// "fistp-m16-double-missing-ie.S".
std::string UnitReproducerFileName(const TUnitCase& c, TUnitKind kind);
std::string UnitReproducerFileName(TX87Operation operation, TSweepWidth width, TUnitKind kind);
// The program; `sse`: the CPU has SSE (MXCSR set and compared).
std::string UnitReproducerProgram(const TUnitCase& c, TUnitKind kind, bool sse);
