// The precision and rounding choices by name, with the one table from name to control-word code,
// and their loading onto the x87 control word through the same apply operations the window's
// settings lists use.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/control_word.h"

struct TControlSetting {
  std::string_view name;
  unsigned code;
};

// In the order of the window's lists.
inline constexpr std::array<TControlSetting, 3> PrecisionSettings{{
    {"single", pcSingle},
    {"double", pcDouble},
    {"extended", pcExtended},
}};
inline constexpr std::array<TControlSetting, 4> RoundingSettings{{
    {"nearest", rmNearest},
    {"down", rmDown},
    {"up", rmUp},
    {"truncate", rmTruncate},
}};

// The start-up settings: Extended precision, round to nearest.
inline constexpr std::string_view DefaultPrecisionName = "extended";
inline constexpr std::string_view DefaultRoundingName = "nearest";

struct TControlChoice {
  std::string precision;
  std::string rounding;
};

inline TControlChoice StartupControlChoice() {
  return {std::string(DefaultPrecisionName), std::string(DefaultRoundingName)};
}

std::vector<std::string> SettingNames(const auto& settings) {
  std::vector<std::string> names;
  for (const auto& setting : settings) names.emplace_back(setting.name);
  return names;
}

// The code of a name of PrecisionSettings or RoundingSettings; TWorkbenchError for another name.
unsigned PrecisionCode(std::string_view name);
unsigned RoundingCode(std::string_view name);
// The name of a rounding code (an RC field value, 0 to 3), of a precision code (a PC field value).
std::string RoundingName(unsigned code);
std::string PrecisionName(unsigned code);

// "precision/rounding", as a column of --matrix and in "under double/up".
inline std::string ControlColumn(const TControlChoice& control) { return control.precision + "/" + control.rounding; }

// Applies the precision, then the rounding, as the window does at start-up. The names must be
// ones of the tables above (the option parser has checked them).
void ApplyControlChoice(const TControlChoice& choice);

// Every combination, precision outer, rounding inner, each in list order.
std::vector<TControlChoice> AllControlChoices();
