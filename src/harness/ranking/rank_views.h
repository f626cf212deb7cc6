// The views of rank's record (rank_record.h): the lines it prints and its JSON document, which
// `compare` reads back (file_comparison.h); its page is report_page.h's.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "harness/ranking/rank_record.h"

// The line of the rounds (and of the rounds left out), then per ranking its heading, each
// target's ratio and costs in ranked order, the ranking and its steps.
std::vector<std::string> RankLines(const TRankRecord& record);

// {"command": "rank", the machine record, the settings, every target's trials, the rankings,
// the warnings}.
nlohmann::ordered_json RankJson(const TRankRecord& record);
