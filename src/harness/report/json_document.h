// The JSON documents the commands read back (merge's parts, compare's files).
#pragma once

#include <nlohmann/json.hpp>

#include <string>

// The document of PATH, which must be one JSON object: a file that cannot be read, a directory,
// text that is not JSON, or JSON that is not an object (an array, null, a number) throws
// TWorkbenchError naming PATH and what it is.
nlohmann::json ReadJsonDocument(const std::string& path);
