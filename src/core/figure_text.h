// The text of a benchmark figure, shared by the window and the command-line companion.
#pragma once

#include <string>

// Fixed-point text with no decimals: the figure's magnitude is scaled to eighteen significant
// digits by one x87 multiplication and rounded to an integer by FISTP, both under the loaded
// control word, then rounded to a whole number with halves away from zero on those digits.
// Under the Extended precision control this is the figure rounded half away from zero; under
// a narrower one a figure close to a half follows the precision and rounding controls
// (1234.5 gives "1234" under precision Single with rmNearest). A minus sign precedes a negative
// figure unless its text is "0"; no grouping, no locale.
// Throws std::out_of_range for a figure of 1e18 or more in magnitude, or not a number.
std::string FigureText(double figure);
