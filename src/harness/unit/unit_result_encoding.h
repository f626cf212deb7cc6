// A work item's result as bytes and back, for the item run in a child process of its own: the
// child sends them through a pipe, the parent reads them. Both sides are the same program, so
// the encoding is the fields in order, fixed-size integers in the machine's order.
#pragma once

#include <string>
#include <string_view>

#include "harness/unit/unit_masked_run.h"

std::string EncodeUnitWorkResult(const TUnitWorkResult& result);
// Throws TWorkbenchError for bytes that are not a whole result.
TUnitWorkResult DecodeUnitWorkResult(std::string_view bytes);
