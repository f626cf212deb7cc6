// Shared by the end-to-end tests of the unit command: a temporary folder, the fixtures (the
// known-failures files of the emulators) and the kinds a JSON report shows.
#pragma once

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

#include "cli_test_support.h"
#include "scratch_folder.h"

inline namespace unit_test_support {

namespace fs = std::filesystem;

using TTemporaryFolder = TScratchFolder;

inline std::string Fixture(const std::string& name) { return std::string(UNIT_FIXTURES) + "/" + name; }

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// "OPERATION WIDTH KIND" of every kind the report shows.
inline std::set<std::string> KindLines(const json& report) {
  std::set<std::string> lines;
  for (const json& group : report["groups"])
    for (const json& kind : group["kinds"])
      lines.insert(group["operation"].get<std::string>() + " " + group["width"].get<std::string>() + " " +
                   kind["kind"].get<std::string>());
  return lines;
}

// The fixture's lines without comments.
inline std::set<std::string> FixtureLines(const std::string& name) {
  std::set<std::string> lines;
  std::istringstream in(ReadFile(Fixture(name)));
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.insert(line);
  return lines;
}

}  // namespace unit_test_support
