// printf-style formatting into a string, for figures with a fixed number of decimals. printf
// rounds by the x87 rounding control in force, so a figure whose digits must not depend on the
// chosen rounding (a threshold) is passed as a whole number.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

template <typename... TValues>
std::string Format(const char* format, TValues... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// `value` in `digits` upper-case hexadecimal digits, leading zeros kept ("1F73"), and the same
// after "0x" ("0x1F73"): bit patterns, control and status words.
inline std::string HexDigits(std::uint64_t value, int digits) {
  return Format("%0*llX", digits, static_cast<unsigned long long>(value));
}
inline std::string HexText(std::uint64_t value, int digits) { return "0x" + HexDigits(value, digits); }

// A p-value: three decimals, or in scientific notation below 0.001.
inline std::string PValueText(double p) { return Format(p < 0.001 ? "%.1e" : "%.3f", p); }
