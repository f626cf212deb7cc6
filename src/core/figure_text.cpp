#include "core/figure_text.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace {

constexpr int SignificantDigits = 18;

constexpr std::int64_t PowerOfTen(int exponent) {
  std::int64_t power = 1;
  while (exponent-- > 0) power *= 10;
  return power;
}

// magnitude * power rounded to the precision control's width, then FISTP: one multiplication and
// one integer store under the loaded control word. The power is exact as an integer load.
std::int64_t ScaleToInteger(double magnitude, std::int64_t power) {
  std::int64_t scaled;
  asm("fildll %[power]\n\t"
      "fmull %[magnitude]\n\t"
      "fistpll %[scaled]"
      : [scaled] "=m"(scaled)
      : [power] "m"(power), [magnitude] "m"(magnitude)
      : "st");
  return scaled;
}

}  // namespace

std::string FigureText(double figure) {
  const double magnitude = std::fabs(figure);
  if (!(magnitude < 1e18)) throw std::out_of_range("benchmark figure out of range");
  // Below 0.1 the first digit dropped is 0 even after the scaled value rounds up.
  if (magnitude < 0.1) return "0";

  // Whole digits: 10^(wholeDigits-1) <= magnitude < 10^wholeDigits, with 0 for 0.1 to 1.
  // The comparisons are exact, so they cannot depend on the control word.
  int wholeDigits = 0;
  while (magnitude >= static_cast<double>(PowerOfTen(wholeDigits))) ++wholeDigits;

  const int fractionDigits = SignificantDigits - wholeDigits;
  const std::int64_t fractionUnit = PowerOfTen(fractionDigits);
  // Rounding up may carry the scaled value to nineteen digits; the division still splits it
  // at the decimal point.
  const std::int64_t scaled = ScaleToInteger(magnitude, fractionUnit);
  std::int64_t whole = scaled / fractionUnit;
  if (fractionDigits > 0 && scaled % fractionUnit >= 5 * (fractionUnit / 10)) ++whole;

  std::string text = std::to_string(whole);
  if (figure < 0 && whole != 0) text.insert(0, 1, '-');
  return text;
}
