// What a command prints on stdout: the one JSON document of --json, or its lines.
#pragma once

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>
#include <vector>

// Indented by two. A label that is not valid UTF-8 (a name taken from the command line) has its
// bad bytes replaced instead of aborting the output.
inline void PrintJson(const nlohmann::ordered_json& document, std::ostream& out = std::cout) {
  out << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n' << std::flush;
}

// Each line ended, flushed at the end: a reader of a pipe sees them as the run goes.
inline void PrintLines(const std::vector<std::string>& lines, std::ostream& out = std::cout) {
  for (const std::string& line : lines) out << line << '\n';
  out << std::flush;
}
