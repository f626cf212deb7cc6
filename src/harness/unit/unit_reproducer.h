// Reproducers of a unit-check disagreement that an emulator's author can paste into a test: the
// case as a line of a unit case file, and a short GNU-syntax assembly snippet (the control word,
// MXCSR, the load, the instruction, the expected and the observed outcome).
#pragma once

#include <string>

#include "harness/unit/unit_check.h"

// The case with its expected outcome, as unit_case_file.h writes it (without the header lines
// "# operation ..." and "# rounding ...", which UnitReproducerHeader gives).
std::string UnitReproducerLine(const TUnitCase& c);
std::string UnitReproducerHeader(const TUnitCase& c);

// The snippet, lines ending in '\n'.
std::string UnitReproducerAssembly(const TUnitCase& c, TUnitKind kind);
