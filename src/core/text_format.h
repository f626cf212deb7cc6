// printf-style formatting into a string, for figures with a fixed number of decimals. printf
// rounds by the x87 rounding control in force, so a figure whose digits must not depend on the
// chosen rounding (a threshold) is passed as a whole number.
#pragma once

#include <cstdio>
#include <string>

template <typename... TValues>
std::string Format(const char* format, TValues... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// A p-value: three decimals, or in scientific notation below 0.001.
inline std::string PValueText(double p) { return Format(p < 0.001 ? "%.1e" : "%.3f", p); }
