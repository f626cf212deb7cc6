// The view of compare's comparison (file_comparison.h): the lines it prints.
#pragma once

#include <string>
#include <vector>

#include "harness/ranking/file_comparison.h"

// The noise floor and where it comes from, then a line per run, BASE's first: its label, a tab,
// what it is ("only in FILE", "the baseline of the double runs") or its ratios on both sides,
// the change and the verdict.
std::vector<std::string> CompareLines(const TFileComparison& comparison);
