// Running roundbench-cli from the end-to-end tests. ROUNDBENCH_CLI is the program as shipped;
// ROUNDBENCH_CLI_TEST the same commands with the test-only candidates (always truncating,
// always nearest) added to the labels.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "core/candidates.h"
#include "run_process.h"

using json = nlohmann::json;

inline TProcessResult Cli(const std::vector<std::string>& arguments, const TProcessOptions& options = {}) {
  TProcessOptions withLocale = options;
  // A point as the decimal separator, whatever the machine's locale.
  withLocale.environment.push_back("LC_ALL=C");
  return RunProcess(ROUNDBENCH_CLI, arguments, withLocale);
}

inline TProcessResult TestCli(const std::vector<std::string>& arguments) {
  return RunProcess(ROUNDBENCH_CLI_TEST, arguments, {{"LC_ALL=C"}});
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline json ParseJson(const TProcessResult& run) {
  json document;
  EXPECT_NO_THROW(document = json::parse(run.out)) << run.out;
  return document;
}

inline std::vector<std::string> SevenLabels() {
  std::vector<std::string> labels;
  for (const auto& c : ExtendedCandidates) labels.emplace_back(c.label);
  for (const auto& c : DoubleCandidates) labels.emplace_back(c.label);
  for (const auto& c : SingleCandidates) labels.emplace_back(c.label);
  return labels;
}
