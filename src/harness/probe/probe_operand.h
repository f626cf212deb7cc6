// The probe's operand at the width of the routines it goes to, read from the forms a user meets
// it in: decimal text (as the window's X field reads it), the bits as case files and reports
// write them (0x and 8, 16 or 20 hex digits), or inf, -inf, nan and snan.
#pragma once

#include <optional>
#include <string_view>

#include "core/width.h"
#include "harness/cases/case_operand.h"

struct TProbeOperand {
  TSweepWidth width;
  TCaseOperand operand;  // the bits, never held as a floating-point value
};

// Reads `text` at `width`, or when none is given at the width its bits name (8 hex digits a
// Single, 16 a Double, 20 an Extended: four of sign and exponent, then sixteen of significand),
// and otherwise at `otherwise`. Decimal text is rounded to nearest once, to the width. The words
// (and their signed forms: "-nan", "+inf", "-snan") give the width's infinity, quiet NaN (the
// significand's top fraction bit set) or signalling NaN (clear, the next one set). Throws
// TWorkbenchError with the window's message for text that is none of these, and for bits whose
// digits name another width than `width`.
TProbeOperand ReadProbeOperand(std::string_view text, std::optional<TSweepWidth> width, TSweepWidth otherwise,
                               std::string_view decimalSeparator);
