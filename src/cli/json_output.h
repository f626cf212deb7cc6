// The one JSON document a command prints with --json.
#pragma once

#include <iostream>
#include <nlohmann/json.hpp>

// Indented by two. A label that is not valid UTF-8 (a name taken from the command line) has its
// bad bytes replaced instead of aborting the output.
inline void PrintJson(const nlohmann::ordered_json& document, std::ostream& out = std::cout) {
  out << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n' << std::flush;
}
