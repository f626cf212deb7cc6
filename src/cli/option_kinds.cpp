/*
 * Checks number options on their raw text, before it is converted, so that the refusal can quote
 * what the user typed along with the allowed range. Parse demands that the whole text is a number,
 * and the validator then applies the sign and the range.
 */
#include "cli/option_kinds.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <type_traits>

namespace {

template <typename T>
std::string NumberText(T value) {
  if constexpr (std::is_floating_point_v<T>) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
  } else {
    return std::to_string(value);
  }
}

// The whole text as a T, or false.
template <typename T>
bool Parse(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  if (text.empty() || text.front() == '+') return false;
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // For an int, "1.5" stops at the point and "7 " at the space, so neither reaches the end. A
  // number too large for T sets the error.
  if (error != std::errc() || stop != end) return false;
  // std::from_chars also accepts "inf" and "nan" for floating point.
  if constexpr (std::is_floating_point_v<T>) return std::isfinite(value);
  return true;
}

}  // namespace

template <typename T>
CLI::Option* RequireNumberIn(CLI::Option* option, T low, T high) {
  const std::string kind = std::is_floating_point_v<T> ? "a number" : "a whole number";
  const std::string range = NumberText(low) + " to " + NumberText(high);
  return option->check(CLI::Validator(
      [=](std::string& text) -> std::string {
        T value{};
        const bool negative = !text.empty() && text.front() == '-';
        // The sign is tested apart from the value: "-0" parses as 0 and would pass a range from 0
        // to 1023.
        if (!Parse(text, value) || (negative && !(low < T{})) || value < low || value > high)
          return "'" + text + "' is not " + kind + " from " + range;
        return {};
      },
      "", ""));
}

template CLI::Option* RequireNumberIn<int>(CLI::Option*, int, int);
template CLI::Option* RequireNumberIn<unsigned>(CLI::Option*, unsigned, unsigned);
template CLI::Option* RequireNumberIn<std::uint64_t>(CLI::Option*, std::uint64_t, std::uint64_t);
template CLI::Option* RequireNumberIn<double>(CLI::Option*, double, double);

CLI::Option* AddJsonFlag(CLI::App& command, bool& json) {
  return command.add_flag("--json", json, "Print one JSON document with the same content instead of\nthe lines");
}
