// The three widths a candidate rounds from, and their names: "extended", "double", "single" in
// options, JSON and case files; "Extended", "Double", "Single" as a heading starts.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

enum class TSweepWidth { Extended, Double, Single };

// In the order of the window's lists.
inline constexpr std::array<TSweepWidth, 3> AllWidths{TSweepWidth::Extended, TSweepWidth::Double, TSweepWidth::Single};

// "extended", "double" or "single".
constexpr std::string_view RoundWidthName(TSweepWidth width) {
  switch (width) {
    case TSweepWidth::Extended:
      return "extended";
    case TSweepWidth::Double:
      return "double";
    case TSweepWidth::Single:
      break;
  }
  return "single";
}

// The width of a name of RoundWidthName; none for another text.
constexpr std::optional<TSweepWidth> WidthNamed(std::string_view name) {
  for (TSweepWidth width : AllWidths)
    if (RoundWidthName(width) == name) return width;
  return std::nullopt;
}

// "Extended", "Double" or "Single".
inline std::string WidthTitle(TSweepWidth width) {
  std::string title(RoundWidthName(width));
  title[0] = static_cast<char>(title[0] - 'a' + 'A');
  return title;
}
