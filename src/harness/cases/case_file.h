// Case files: one case a line in the raw hexadecimal form of TestFloat's testfloat_gen, the
// operand, the 64-bit result and the flags separated by spaces, after a first line naming the
// rounding mode:
//
//   # rounding nearest
//   3FF8000000000000 0000000000000002 01
//
// The operand has 8 hex digits for a Single, 16 for a Double and 20 for an Extended (four of sign
// and exponent, then sixteen of significand), so one file may hold cases of every width; the
// result has 16; the flags 2, 0x10 for invalid and 0x01 for inexact (precision).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/x87_store_model.h"
#include "harness/cases/case_operand.h"

struct TFileCase {
  TSweepWidth width;
  TCaseOperand operand;
  TStoreOutcome outcome;
  std::uint64_t line = 0;  // its line in the file read (1 is the rounding line)
};

struct TCaseFile {
  std::string rounding;  // a name of RoundingSettings
  std::vector<TFileCase> cases;
};

// The first line, then one line per case: a file is written as its cases are made, however many.
void WriteCaseFileHeader(std::ostream& out, const std::string& rounding);
void WriteCaseLine(std::ostream& out, const TFileCase& c);

// Reads the text of a case file. A first line that is not "# rounding NAME" with a known NAME, or
// a malformed case line, throws TWorkbenchError "NAME:LINE: what is wrong" (`name` is the file's name
// for the message). Empty lines are skipped.
TCaseFile ReadCaseFile(std::istream& in, const std::string& name);
