// Case files of the unit check: the cases of one operation and one rounding with the results a
// run observed (on real hardware, say), so that an emulator can be held to them. The case-file
// form of validate's case runs, with a first line naming the operation:
//
//   # operation FISTP m16
//   # rounding nearest
//   40E3880000000000 8000 10
//
// One case a line: the operand (8 hex digits for a Single, 16 for a Double, 20 for an Extended:
// four of sign and exponent, then sixteen of significand), the result (4, 8 or 16 hex digits:
// the integer stored by an m16, m32 or m64 store; 20 for FRNDINT, an Extended as the operand),
// and the flags in 2 hex digits: 10 invalid (IE), 01 inexact (PE), as in validate's case files,
// and 20 denormal operand (DE) and 40 rounded up (C1), which only the x87 has.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/x87_operation_model.h"
#include "harness/cases/case_operand.h"

struct TUnitFileCase {
  TSweepWidth width;
  TCaseOperand operand;
  TX87Outcome outcome;  // `stored` for the stores, `value` for FRNDINT, and `flags`
  std::uint64_t line = 0;
};

struct TUnitCaseFile {
  TX87Operation operation = TX87Operation::Fistp64;
  unsigned rounding = 0;
  std::vector<TUnitFileCase> cases;
};

// "fistp-m16-double-nearest.txt": the file --write makes for one operation, width and rounding.
std::string UnitCaseFileName(TX87Operation operation, TSweepWidth width, unsigned rounding);

void WriteUnitCaseFileHeader(std::ostream& out, TX87Operation operation, unsigned rounding);
// The same lines as a text (no stream: the bootable image has none).
std::string UnitCaseFileHeader(TX87Operation operation, unsigned rounding);
// One case line, without the line end.
std::string UnitCaseLine(TX87Operation operation, TSweepWidth width, const TCaseOperand& operand,
                         const TX87Outcome& outcome);

// Reads a unit case file. A malformed header or line throws TWorkbenchError "NAME:LINE: what is
// wrong". Empty lines are skipped.
TUnitCaseFile ReadUnitCaseFile(std::istream& in, const std::string& name);
