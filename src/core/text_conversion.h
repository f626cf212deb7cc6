// Text conversions of the workbench: decimal text to Extended for the probe, Extended to the
// general 15-digit text, Int64 to text. Free of Qt so the command-line companion shares them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The decimal separator of the user's locale (as LC_ALL, LC_NUMERIC and LANG name it), read
// explicitly: the process's own LC_NUMERIC may have been changed by a library.
std::string UserDecimalSeparator();

// Reads `text` as an Extended: leading and trailing spaces, an optional sign, digits holding at
// most one `decimalSeparator`, an optional exponent. Converts with a 64-bit significand and
// rounding to nearest whatever the loaded control word says, and leaves that word as found.
// Rejected text throws TWorkbenchError("'<text>' is not a valid floating point value").
long double TextToExtended(std::string_view text, std::string_view decimalSeparator);

// The same text read as a Double or a Single, rounded to nearest once, from the digits to the
// width (never through an Extended, which would round twice), given as its bits: what a routine
// of that width takes. A value beyond the width's range is rejected with the same message.
std::uint64_t TextToDoubleBits(std::string_view text, std::string_view decimalSeparator);
std::uint32_t TextToSingleBits(std::string_view text, std::string_view decimalSeparator);

// General format with 15 significant digits under the loaded control word, e.g. 65541.7142857143:
// fixed-point unless the decimal exponent is 15 or more or below -4, then "1E20", "1.5E-7" (no
// plus sign, no leading zeros); trailing zeros dropped; "0" for either zero, "INF", "-INF", "NAN".
std::string ExtendedToGeneralText(long double value, std::string_view decimalSeparator);

// Decimal text of an Int64: a minus sign for negative values, no grouping.
std::string Int64ToText(std::int64_t value);
