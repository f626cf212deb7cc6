// Case files written as their cases are made: in constant memory however many, the lines
// formatted on all cores and written in order. The form is the one case_stream.h reads.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "harness/cases/case_check.h"

// The head of a file in this program's form: "# rounding NAME", then "# function NAME" when the
// file holds one width (`width`). A file in testfloat_gen's own form has no head.
void WriteCaseHead(std::ostream& out, const std::string& rounding, std::optional<TSweepWidth> width);

// Every case of `source`, at `width`, with the store model's outcome under `rounding` (rmNearest
// ...), one line each: operand, result and flags in hexadecimal. Throws TWorkbenchError when the
// stream fails.
void WriteCaseLines(std::ostream& out, TSweepWidth width, const TCaseSource& source, unsigned rounding,
                    unsigned threads = 0);

// One case's line with its line end, as WriteCaseLines writes it.
std::string CaseLine(TSweepWidth width, const TCaseOperand& operand, const TStoreOutcome& outcome);
