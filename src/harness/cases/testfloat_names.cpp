/*
 * Translates between TestFloat's names and this program's own by linear search of two small
 * constant tables. The function table is read both ways, width to name and name to width, while
 * the rounding table accepts a name from either column and answers with the first. An unknown
 * function name throws; an unknown rounding name gives an empty optional.
 */
#include "harness/cases/testfloat_names.h"

#include <array>
#include <utility>

#include "core/errors.h"

namespace {

constexpr std::array<std::pair<std::string_view, TSweepWidth>, 3> Functions{{
    {"extF80_to_i64", TSweepWidth::Extended},
    {"f64_to_i64", TSweepWidth::Double},
    {"f32_to_i64", TSweepWidth::Single},
}};

// Each rounding control with its TestFloat name. near_maxMag and odd have no x87 counterpart.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> Roundings{{
    {"nearest", "near_even"},
    {"down", "min"},
    {"up", "max"},
    {"truncate", "minMag"},
}};

}  // namespace

std::string_view TestFloatFunctionName(TSweepWidth width) {
  for (const auto& [name, w] : Functions)
    if (w == width) return name;
  return {};
}

TSweepWidth WidthOfTestFloatFunction(std::string_view name) {
  for (const auto& [known, width] : Functions)
    if (name == known) return width;
  // The part after "_to_" picks the message: f16_to_i64 ends in i64, so its operands are named as
  // the reason, while f64_to_i32 is told "its results are i32".
  const auto to = name.find("_to_");
  std::string message = "'";
  message.append(name).append("'");
  if (to == std::string_view::npos) {
    message.append(" is not a conversion to an integer");
  } else if (name.substr(to + 4) == "i64") {
    message.append(": its operands are not Extended, Double or Single");
  } else {
    message.append(": its results are ").append(name.substr(to + 4)).append(", not signed 64-bit integers (i64)");
  }
  message.append("; this program checks extF80_to_i64, f64_to_i64 and f32_to_i64");
  throw TWorkbenchError(message);
}

std::optional<std::string> RoundingControlName(std::string_view name) {
  for (const auto& [ours, testFloat] : Roundings)
    if (name == ours || name == testFloat) return std::string(ours);
  return std::nullopt;
}
