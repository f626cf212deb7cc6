// --junit FILE: test results in the JUnit XML layout for CI systems (Jenkins, GitLab), written
// whole or not at all.
#pragma once

#include <string>
#include <vector>

#include "harness/report/junit_xml.h"

namespace CLI {
class App;
}

void AddJUnitOption(CLI::App& command, std::string& path);

// Writes the document to `path` ("-": standard output) when `path` is not empty.
void WriteJUnit(const std::string& path, const std::vector<TJUnitSuite>& suites);
