// A report line: label, one tab, value. The window and the command-line companion both build
// their lines here so that the two always agree.
#pragma once

#include <string>
#include <string_view>

inline std::string ReportLine(std::string_view label, std::string_view value) {
  std::string line;
  line.reserve(label.size() + 1 + value.size());
  line.append(label).append(1, '\t').append(value);
  return line;
}
