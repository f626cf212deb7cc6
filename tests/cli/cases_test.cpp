// End-to-end tests of validate --cases, --cases-file and --write, --shard and merge: the wrong
// routines of wrong_rounding.S fail the edge cases exactly under the control words where they are
// wrong, with the right first disagreement; the seven pass; case files and shards read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "scratch_folder.h"

namespace {

const std::string Wrong = WRONG_ROUNDING_PATH;

std::string Load(const std::string& symbol, const std::string& width) { return Wrong + ":" + symbol + ":" + width; }

struct TWrongRoutine {
  std::string symbol;
  std::string width;
  // The roundings under which it is wrong (under every precision control).
  std::vector<std::string> wrongUnder;
  // The first disagreeing edge case under each of them: bits, reference's result and invalid
  // flag, candidate's result and invalid flag.
  std::map<std::string, std::vector<std::string>> first;
};

const std::string Indefinite = "-9223372036854775808";

// Each first disagreement follows from the order of the edge cases: zeros, subnormals, the
// powers of two with their neighbours, then the ties with theirs, the largest value, infinities,
// NaNs.
const TWrongRoutine WrongRoutines[] = {
    // 2^63 is the first value out of range under every rounding.
    {"RoundDoubleSaturating",
     "double",
     {"nearest", "down", "up", "truncate"},
     {{"", {"0x43E0000000000000", Indefinite, "true", "9223372036854775807", "false"}}}},
    // The smallest subnormal rounds to 1 upwards; its negation to -1 downwards.
    {"RoundDoubleFlushingSubnormals",
     "double",
     {"down", "up"},
     {{"down", {"0x8000000000000001", "-1", "false", "0", "false"}},
      {"up", {"0x0000000000000001", "1", "false", "0", "false"}}}},
    // The first NaN is the positive quiet one without payload.
    {"RoundDoubleZeroForNan",
     "double",
     {"nearest", "down", "up", "truncate"},
     {{"", {"0x7FF8000000000000", Indefinite, "true", "0", "false"}}}},
    // The right integer indefinite at 2^63, but its invalid flag cleared.
    {"RoundDoubleClearingInvalid",
     "double",
     {"nearest", "down", "up", "truncate"},
     {{"", {"0x43E0000000000000", Indefinite, "true", Indefinite, "false"}}}},
    // Nearest: 2^62 + 1 becomes the Double 2^62. Down and up: 2^62 + 0.5, the neighbour of 2^62, goes
    // to the Double below or above (by 2^10), the negative first downwards. Truncate: 2^63 - 0.5.
    {"RoundExtendedThroughDouble",
     "extended",
     {"nearest", "down", "up", "truncate"},
     {{"nearest", {"0x403D8000000000000002", "4611686018427387905", "false", "4611686018427387904", "false"}},
      {"down", {"0xC03D8000000000000001", "-4611686018427387905", "false", "-4611686018427388928", "false"}},
      {"up", {"0x403D8000000000000001", "4611686018427387905", "false", "4611686018427388928", "false"}},
      {"truncate", {"0x403DFFFFFFFFFFFFFFFF", "9223372036854775807", "false", "9223372036854774784", "false"}}}},
};

std::string Text(const json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

TEST(CliCases, EachWrongRoutineFailsTheEdgesWhereItIsWrong) {
  for (const TWrongRoutine& routine : WrongRoutines) {
    SCOPED_TRACE(routine.symbol);
    const TProcessResult run =
        Cli({"validate", "--cases", "edges", "--matrix", "--json", "--load", Load(routine.symbol, routine.width)});
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    const json document = ParseJson(run);
    EXPECT_EQ(document["unitFault"], false);
    ASSERT_EQ(document["results"].size(), 12u);
    for (const json& result : document["results"]) {
      const std::string rounding = result["rounding"];
      const bool wrong = std::ranges::find(routine.wrongUnder, rounding) != routine.wrongUnder.end();
      SCOPED_TRACE(Text(result["precision"]) + "/" + rounding);
      EXPECT_EQ(result["verdict"], wrong ? "Failed" : "Passed");
      if (!wrong) continue;
      const auto expected = routine.first.contains(rounding) ? routine.first.at(rounding) : routine.first.at("");
      const json& d = result["firstDisagreement"];
      EXPECT_EQ(
          (std::vector<std::string>{Text(d["bits"]), Text(d["reference"]["result"]), Text(d["reference"]["invalid"]),
                                    Text(d["candidate"]["result"]), Text(d["candidate"]["invalid"])}),
          expected);
    }
  }
}

// The line form of one of them: the report line, then the set, the counts and the first case.
TEST(CliCases, LinesNameTheDisagreementsInCaseOrder) {
  const TProcessResult run = Cli(
      {"validate", "--cases", "edges", "--rounding", "up", "--load", Load("RoundDoubleFlushingSubnormals", "double")});
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  const std::vector<std::string> lines{
      "RoundDoubleFlushingSubnormals\tFailed",
      "  edges: 1642 cases checked, 2 disagreed; the first at case 2: 5e-324 (bits 0x0000000000000001), "
      "reference 1 (invalid flag clear), candidate 0 (invalid flag clear)",
      "  then at case 4: 2.225073858507201e-308 (bits 0x000FFFFFFFFFFFFF), reference 1 (invalid flag clear), "
      "candidate 0 (invalid flag clear)"};
  EXPECT_EQ(Lines(run.out), lines);
  const TProcessResult one = Cli({"validate", "--cases", "edges", "--rounding", "up", "--max-disagreements", "1",
                                  "--load", Load("RoundDoubleFlushingSubnormals", "double")});
  EXPECT_EQ(Lines(one.out), std::vector<std::string>(lines.begin(), lines.begin() + 2));
}

// --max-disagreements N lists the first N in case order (0: all), in the lines and as a list in
// the JSON; a merge lists the first N over all shards.
TEST(CliCases, MaxDisagreementsListsTheFirstOnes) {
  const auto listed = [](const std::vector<std::string>& more) {
    std::vector<std::string> arguments{
        "validate",   "--cases", "random", "--count", "20000",
        "--rounding", "up",      "--json", "--load",  Load("RoundDoubleTruncating", "double")};
    arguments.insert(arguments.end(), more.begin(), more.end());
    const TProcessResult run = Cli(arguments);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    const json result = ParseJson(run)["results"][0];
    std::vector<std::uint64_t> cases;
    for (const json& d : result["firstDisagreements"]) cases.push_back(d["case"].get<std::uint64_t>());
    EXPECT_EQ(result["firstDisagreement"]["case"], cases.front());
    EXPECT_TRUE(std::ranges::is_sorted(cases));
    return std::pair(cases, result["disagreements"].get<std::size_t>());
  };
  const auto [twenty, disagreements] = listed({});
  EXPECT_EQ(twenty.size(), 20u);
  const auto [all, allCount] = listed({"--max-disagreements", "0"});
  EXPECT_EQ(all.size(), disagreements);
  EXPECT_EQ(std::vector(all.begin(), all.begin() + 20), twenty);
  const auto [three, threeCount] = listed({"--max-disagreements", "3"});
  EXPECT_EQ(three, std::vector(twenty.begin(), twenty.begin() + 3));
  // The shards' first ones, merged: the whole run's.
  const TScratchFolder scratch;
  std::vector<std::string> merge{"merge", "--json"};
  for (const char* shard : {"1/4", "2/4", "3/4", "4/4"}) {
    const TProcessResult part =
        Cli({"validate", "--cases", "random", "--count", "20000", "--rounding", "up", "--json", "--max-disagreements",
             "3", "--shard", shard, "--load", Load("RoundDoubleTruncating", "double")});
    EXPECT_EQ(part.exitStatus, 1) << part.err;
    merge.push_back(scratch.Put("part" + std::string(1, shard[0]) + ".json", part.out));
  }
  const TProcessResult merged = Cli(merge);
  ASSERT_EQ(merged.exitStatus, 1) << merged.err;
  const json document = ParseJson(merged);
  std::vector<std::uint64_t> cases;
  for (const json& d : document["results"][0]["firstDisagreements"]) cases.push_back(d["case"].get<std::uint64_t>());
  EXPECT_EQ(cases, three);
}

// With --flags all the precision flag is compared too: a routine that clears the flags after its
// store then fails on the first inexact value as well, not only on the first invalid one.
TEST(CliCases, FlagsAllComparesThePrecisionFlag) {
  const TProcessResult run = Cli({"validate", "--cases", "edges", "--flags", "all", "--json", "--load",
                                  Load("RoundDoubleClearingInvalid", "double")});
  const json d = ParseJson(run)["results"][0]["firstDisagreement"];
  EXPECT_EQ(d["bits"], "0x0000000000000001");
  EXPECT_EQ(d["reference"]["inexact"], true);
  EXPECT_EQ(d["candidate"]["inexact"], false);
}

TEST(CliCases, TheSevenPassTheEdgesUnderEveryControlWord) {
  const TProcessResult run = Cli({"validate", "--cases", "edges", "--matrix", "--flags", "all", "--json"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const json document = ParseJson(run);
  EXPECT_EQ(document["passed"], true);
  EXPECT_EQ(document["unitFault"], false);
  ASSERT_EQ(document["results"].size(), 84u);
  for (const json& result : document["results"]) {
    EXPECT_EQ(result["verdict"], "Passed") << result.dump();
    EXPECT_GT(result["checked"].get<int>(), 900);
    EXPECT_EQ(result["unitDisagreements"], 0);
  }
}

TEST(CliCases, TheSevenPassARandomRun) {
  const TProcessResult run = Cli({"validate", "--cases", "random", "--count", "200000", "--seed", "11", "--rounding",
                                  "down", "--precision", "double", "--flags", "all"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 14u) << run.out;
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    EXPECT_TRUE(lines[i].ends_with("\tPassed")) << lines[i];
    EXPECT_EQ(lines[i + 1], "  random: 200000 cases checked, all agreed");
  }
}

class CliCaseFile : public TScratchFolderTest {};

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The file holds the model's results; read back it gives the verdicts and first disagreements of
// the live run, for a right and a wrong routine of two widths.
TEST_F(CliCaseFile, WrittenFileReadBackGivesTheSameVerdicts) {
  const std::string file = Path("edges-down.txt");
  const std::vector<std::string> routines{"--load",
                                          Load("RoundDoubleFlushingSubnormals", "double"),
                                          "--load",
                                          Load("RoundExtendedThroughDouble", "extended"),
                                          "RoundDoubleFlushingSubnormals",
                                          "RoundExtendedThroughDouble",
                                          "RoundDoubleIbis",
                                          "RoundExtendedTern4"};
  std::vector<std::string> live{"validate", "--cases", "edges", "--rounding", "down", "--json", "--write", file};
  live.insert(live.end(), routines.begin(), routines.end());
  const TProcessResult written = Cli(live);
  EXPECT_EQ(written.exitStatus, 1) << written.err;

  const auto lines = Lines(Slurp(file));
  ASSERT_EQ(lines.size(), 1u + 1642u + 1970u);
  EXPECT_EQ(lines[0], "# rounding down");
  // Double cases first (the first routine named is a Double one): +0, -0, the smallest subnormal.
  EXPECT_EQ(lines[1], "0000000000000000 0000000000000000 00");
  EXPECT_EQ(lines[3], "0000000000000001 0000000000000000 01");
  EXPECT_EQ(lines[4], "8000000000000001 FFFFFFFFFFFFFFFF 01");
  EXPECT_NE(std::ranges::find(lines, "7FF0000000000000 8000000000000000 10"), lines.end());
  EXPECT_NE(std::ranges::find(lines, "403E8000000000000000 8000000000000000 10"), lines.end());

  std::vector<std::string> fromFile{"validate", "--cases-file", file, "--json"};
  fromFile.insert(fromFile.end(), routines.begin(), routines.end());
  const TProcessResult read = Cli(fromFile);
  EXPECT_EQ(read.exitStatus, 1) << read.err;
  const json a = ParseJson(written), b = ParseJson(read);
  ASSERT_EQ(a["results"].size(), 4u);
  ASSERT_EQ(b["results"].size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(a["results"][i]["verdict"], b["results"][i]["verdict"]) << i;
    EXPECT_EQ(a["results"][i]["disagreements"], b["results"][i]["disagreements"]) << i;
    EXPECT_EQ(b["results"][i]["rounding"], "down");
    if (a["results"][i]["firstDisagreement"].is_null()) continue;
    EXPECT_EQ(a["results"][i]["firstDisagreement"]["bits"], b["results"][i]["firstDisagreement"]["bits"]);
    EXPECT_EQ(a["results"][i]["firstDisagreement"]["reference"], b["results"][i]["firstDisagreement"]["file"]);
  }
  // Line 5 of the file is the first Double disagreement of the flushing routine under rmDown.
  EXPECT_EQ(b["results"][0]["firstDisagreement"]["line"], 5);

  // A rounding other than the file's is refused.
  const TProcessResult other = Cli({"validate", "--cases-file", file, "--rounding", "up", "RoundDoubleIbis"});
  EXPECT_EQ(other.exitStatus, 2);
  EXPECT_NE(other.err.find("holds results for rounding down, not up"), std::string::npos) << other.err;
}

// The reader's refusals reach the user with the file's name and line (the table of damaged files
// is the reader's own test, in process).
TEST_F(CliCaseFile, DamagedFileRefusedWithItsLine) {
  const std::string file = Path("damaged.txt");
  std::ofstream(file) << "# rounding up\n3F800000 0000000000000001 00\n\n3F80000 0000000000000001 00\n";
  const TProcessResult run = Cli({"validate", "--cases-file", file, "RoundSingleIbis"});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("roundbench-cli: " + file + ":4: the operand '3F80000'"), std::string::npos) << run.err;
  const TProcessResult missing = Cli({"validate", "--cases-file", Path("none.txt")});
  EXPECT_EQ(missing.exitStatus, 2);
  // A file without cases of the candidate's width.
  std::ofstream(Path("singles.txt")) << "# rounding up\n3F800000 0000000000000001 00\n";
  const TProcessResult width = Cli({"validate", "--cases-file", Path("singles.txt"), "RoundDoubleIbis"});
  EXPECT_EQ(width.exitStatus, 2);
  EXPECT_NE(width.err.find("holds no double cases"), std::string::npos) << width.err;
}

// Three shards of a random run merged report what the whole run reports: the same counts and the
// same first disagreement, which lies in the second shard.
TEST_F(CliCaseFile, ShardsMergeIntoTheWholeRun) {
  const std::vector<std::string> run{"validate",
                                     "--cases",
                                     "random",
                                     "--count",
                                     "30000",
                                     "--seed",
                                     "4",
                                     "--json",
                                     "--load",
                                     Load("RoundDoubleSaturating", "double"),
                                     "RoundDoubleSaturating",
                                     "RoundDoubleIbis"};
  const TProcessResult whole = Cli(run);
  std::vector<std::string> parts;
  for (int k = 1; k <= 3; ++k) {
    std::vector<std::string> shard = run;
    shard.insert(shard.begin() + 1, {"--shard", std::to_string(k) + "/3"});
    const TProcessResult part = Cli(shard);
    parts.push_back(Path("part" + std::to_string(k) + ".json"));
    std::ofstream(parts.back()) << part.out;
    EXPECT_EQ(ParseJson(part)["results"][0]["checked"], 10000);
  }
  const TProcessResult merged = Cli({"merge", "--json", parts[2], parts[0], parts[1]});
  EXPECT_EQ(merged.exitStatus, whole.exitStatus);
  EXPECT_EQ(merged.exitStatus, 1);
  const json a = ParseJson(whole), b = ParseJson(merged);
  for (std::size_t i = 0; i < 2; ++i)
    for (const char* key : {"verdict", "checked", "disagreements", "firstDisagreement", "unitDisagreements"})
      EXPECT_EQ(a["results"][i][key], b["results"][i][key]) << i << " " << key;
  EXPECT_EQ(b["shard"], nullptr);

  // The line form, and the refusals: a missing shard, a shard twice, a part of another run.
  const TProcessResult lines = Cli({"merge", parts[0], parts[1], parts[2]});
  EXPECT_EQ(Lines(lines.out)[0], "RoundDoubleSaturating\tFailed");
  EXPECT_EQ(Cli({"merge", parts[0], parts[1]}).exitStatus, 2);
  EXPECT_EQ(Cli({"merge", parts[0], parts[1], parts[1]}).exitStatus, 2);
  std::vector<std::string> other = run;
  other[6] = "5";
  other.insert(other.begin() + 1, {"--shard", "3/3"});
  std::ofstream(Path("other.json")) << Cli(other).out;
  const TProcessResult mixed = Cli({"merge", parts[0], parts[1], Path("other.json")});
  EXPECT_EQ(mixed.exitStatus, 2);
  EXPECT_NE(mixed.err.find("a shard of another run"), std::string::npos) << mixed.err;
}

// A shard whose reference disagreed with the model makes the merged run the unit's fault too:
// exit status 3, the unit's line naming the machine of that shard, the lowest-numbered fault of
// all shards, and no "Passed". (The shards are real runs; the fault is written into one of them,
// as a faulty machine of a batch runner would.)
TEST_F(CliCaseFile, AUnitFaultInOneShardIsTheWholeRunsFault) {
  std::vector<std::string> parts;
  json machine;
  for (int k = 1; k <= 2; ++k) {
    const TProcessResult part = Cli({"validate", "--shard", std::to_string(k) + "/2", "--cases", "random", "--count",
                                     "1000", "--json", "RoundDoubleIbis"});
    json document = ParseJson(part);
    machine = document["origin"]["machine"];
    if (k == 2) {
      json& result = document["results"][0];
      result["unitDisagreements"] = 2;
      result["firstUnitDisagreement"] = {{"case", 700},
                                         {"value", "2.5"},
                                         {"bits", "0x4004000000000000"},
                                         {"model", {{"result", 2}, {"invalid", false}}},
                                         {"unit", {{"result", 3}, {"invalid", false}}}};
    }
    parts.push_back(Path("unit" + std::to_string(k) + ".json"));
    std::ofstream(parts.back()) << document.dump();
  }
  const TProcessResult merged = Cli({"merge", parts[0], parts[1]});
  EXPECT_EQ(merged.exitStatus, 3) << merged.err;
  EXPECT_EQ(
      Lines(merged.out),
      (std::vector<std::string>{
          "RoundDoubleIbis\tnot trusted: the x87 unit is at fault", "  random: 1000 cases checked, all agreed",
          "  the x87 unit of the machine of " + parts[1] + " (" + machine["host"].get<std::string>() + ", " +
              machine["cpuModel"].get<std::string>() +
              ") does not round as the architecture defines, at value 2.5 (bits "
              "0x4004000000000000) under extended/nearest: the architecture gives 2 (invalid flag clear), the unit "
              "gave 3 (invalid flag clear); 2 of 1000 double cases. No verdict of this run can be trusted"}));
  const TProcessResult mergedJson = Cli({"merge", "--json", parts[0], parts[1]});
  EXPECT_EQ(mergedJson.exitStatus, 3);
  const json document = ParseJson(mergedJson);
  EXPECT_EQ(document["passed"], false);
  EXPECT_EQ(document["results"][0]["verdict"], "not trusted: the x87 unit is at fault");
}

// The shards of an exhaustive run cover its patterns once: merged, the counts are the whole run's.
TEST_F(CliCaseFile, ExhaustiveShardsMerge) {
  const std::vector<std::string> run{
      "validate", "--exhaustive", "--stride", "65537", "--json", "--load", Load("RoundSingleTruncating", "single")};
  const json whole = ParseJson(Cli(run));
  std::vector<std::string> parts;
  for (int k = 1; k <= 2; ++k) {
    std::vector<std::string> shard = run;
    shard.insert(shard.begin() + 1, {"--shard", std::to_string(k) + "/2"});
    parts.push_back(Path("x" + std::to_string(k) + ".json"));
    std::ofstream(parts.back()) << Cli(shard).out;
  }
  const TProcessResult merged = Cli({"merge", "--json", parts[0], parts[1]});
  EXPECT_EQ(merged.exitStatus, 1) << merged.err;
  const json b = ParseJson(merged);
  EXPECT_EQ(b["results"][0]["checked"], whole["results"][0]["checked"]);
  EXPECT_EQ(b["results"][0]["verdict"], "Failed");
  for (std::size_t m = 0; m < 4; ++m) {
    EXPECT_EQ(b["results"][0]["modes"][m]["checked"], whole["results"][0]["modes"][m]["checked"]);
    EXPECT_EQ(b["results"][0]["modes"][m]["disagreements"], whole["results"][0]["modes"][m]["disagreements"]);
    EXPECT_EQ(b["results"][0]["modes"][m]["firstDisagreement"], whole["results"][0]["modes"][m]["firstDisagreement"]);
    EXPECT_EQ(b["results"][0]["modes"][m]["unitFaults"], whole["results"][0]["modes"][m]["unitFaults"]);
  }
}

// Merged, an exhaustive run keeps the error of a shard where a loaded routine changed the unit
// (exit status 2), and a shard where the unit was at fault leaves no "Passed" verdict (exit 3).
TEST_F(CliCaseFile, ExhaustiveShardsMergeErrorsAndTheUnitsFault) {
  const auto shards = [](const std::vector<std::string>& run) {
    std::vector<json> documents;
    for (int k = 1; k <= 2; ++k) {
      std::vector<std::string> shard = run;
      shard.insert(shard.begin() + 1, {"--shard", std::to_string(k) + "/2"});
      documents.push_back(ParseJson(Cli(shard)));
    }
    return documents;
  };
  const auto write = [this](const std::vector<json>& documents, const std::string& name) {
    std::vector<std::string> paths;
    for (std::size_t k = 0; k < documents.size(); ++k) {
      paths.push_back(Path(name + std::to_string(k) + ".json"));
      std::ofstream(paths.back()) << documents[k].dump();
    }
    return paths;
  };
  // A stride of 2^12 meets 2.0 in the first shard, where the routine changes the unit.
  const std::vector<json> changed = shards({"validate", "--exhaustive", "--stride", "4096", "--json", "--load",
                                            Load("RoundSingleSetsTruncateAtTwo", "single")});
  const std::vector<std::string> changedPaths = write(changed, "changed");
  const TProcessResult merged = Cli({"merge", "--json", changedPaths[1], changedPaths[0]});
  EXPECT_EQ(merged.exitStatus, 2) << merged.err;
  const json document = ParseJson(merged);
  EXPECT_EQ(document["results"][0]["verdict"], "Failed");
  EXPECT_EQ(document["results"][0]["error"], "the routine changed the x87 control word from 0x1373 to 0x1F73");

  std::vector<json> faulty = shards({"validate", "--exhaustive", "--stride", "65537", "--json", "RoundSingleTern2"});
  faulty[1]["results"][0]["modes"][2]["unitFaults"] = 1;
  const TProcessResult untrusted = Cli({"merge", write(faulty, "faulty")[0], Path("faulty1.json")});
  EXPECT_EQ(untrusted.exitStatus, 3) << untrusted.err;
  EXPECT_EQ(Lines(untrusted.out),
            (std::vector<std::string>{"RoundSingleTern2\tnot trusted: the x87 unit is at fault"}));
}

// The shards of an exhaustive run in which a routine crashed merge into a run with that error
// (exit status 2, the error on stderr); a run of one part (--shard 1/1) merges by itself.
TEST_F(CliCaseFile, ExhaustiveShardsWithACrashAndOneShardRunsMerge) {
  const std::vector<std::string> run{"validate",
                                     "--exhaustive",
                                     "--stride",
                                     "65537",
                                     "--json",
                                     "--load",
                                     Load("RoundSingleCrashes", "single"),
                                     "--load",
                                     Load("RoundSingleTruncating", "single")};
  std::vector<std::string> parts;
  for (int k = 1; k <= 2; ++k) {
    std::vector<std::string> shard = run;
    shard.insert(shard.begin() + 1, {"--shard", std::to_string(k) + "/2"});
    parts.push_back(Path("crash" + std::to_string(k) + ".json"));
    std::ofstream(parts.back()) << Cli(shard).out;
  }
  const TProcessResult merged = Cli({"merge", parts[0], parts[1]});
  EXPECT_EQ(merged.exitStatus, 2) << merged.err;
  EXPECT_EQ(Lines(merged.out),
            (std::vector<std::string>{"RoundSingleCrashes\tFailed", "RoundSingleTruncating\tFailed"}));
  EXPECT_NE(merged.err.find("RoundSingleCrashes: the routine crashed (SIGSEGV)"), std::string::npos) << merged.err;

  std::vector<std::string> one = run;
  one.erase(one.begin() + 5, one.begin() + 7);
  one.insert(one.begin() + 1, {"--shard", "1/1"});
  const TProcessResult whole = Cli(one);
  EXPECT_EQ(ParseJson(whole)["shard"], (json{{"index", 1}, {"of", 1}}));
  std::ofstream(Path("one.json")) << whole.out;
  const TProcessResult alone = Cli({"merge", "--json", Path("one.json")});
  EXPECT_EQ(alone.exitStatus, 1) << alone.err;
  const json document = ParseJson(alone);
  EXPECT_EQ(document["results"][0]["checked"], ParseJson(whole)["results"][0]["checked"]);
  EXPECT_EQ(document["patternsPerMode"], ParseJson(whole)["patternsPerMode"]);
  EXPECT_EQ(document["shard"], nullptr);
}

TEST(CliCases, UnusableCombinationsRefused) {
  const std::vector<std::vector<std::string>> refused{
      {"validate", "--cases", "edges", "--shard", "1/2"},
      {"validate", "--cases", "random", "--shard", "3/2"},
      {"validate", "--cases", "random", "--shard", "0/2"},
      {"validate", "--cases", "random", "--shard", "x"},
      {"validate", "--shard", "1/2"},
      {"validate", "--flags", "all"},
      {"validate", "--cases", "edges", "--matrix", "--write", "f.txt"},
      {"validate", "--cases", "edges", "--verbose"},
      {"validate", "--cases", "edges", "--exhaustive"},
      {"validate", "--cases", "sideways"},
      {"validate", "--count", "5"},
      {"validate", "--cases", "random", "--count", "0"},
      // Past 64 bits or negative: not a count of 0, which would pass on no case at all.
      {"validate", "--cases", "random", "--count", "18446744073709551616"},
      {"validate", "--cases", "random", "--count", "-5"},
      {"validate", "--cases", "random", "--seed", "-1"},
      {"merge"},
  };
  for (const auto& arguments : refused) {
    const TProcessResult run = Cli(arguments);
    EXPECT_EQ(run.exitStatus, 2) << arguments[1] << " " << (arguments.size() > 3 ? arguments[3] : "");
    EXPECT_EQ(run.out, "");
  }
}

// What the options refuse, said in one line each: the count's real range, and --count or --seed
// given where no random cases are made (they would be ignored).
TEST(CliCases, OptionErrorsAreOneLineEach) {
  const std::string range = " is not a whole number from 1 to 18446744073709551615";
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"validate", "--cases", "edges", "--count", "5"},
       "--count chooses random cases: it takes --cases random, not --cases edges"},
      {{"validate", "--cases", "edges", "--seed", "7", "--matrix"},
       "--seed chooses random cases: it takes --cases random, not --cases edges"},
      {{"validate", "--cases", "random", "--count", "-1"}, "--count: '-1'" + range},
      {{"validate", "--cases", "random", "--count", "0"}, "--count: '0'" + range},
      {{"validate", "--cases", "random", "--seed", "-1"},
       "--seed: '-1' is not a whole number from 0 to 18446744073709551615"},
      {{"validate", "--bogus"}, "The following argument was not expected: --bogus"},
      {{"validate", "--count", "5"}, "--count requires --cases"},
      {{}, "a command is required: validate, benchmark, convert, rank, compare, merge or unit (see --help)"},
  };
  for (const auto& c : cases) {
    const TProcessResult run = Cli(c.arguments);
    EXPECT_EQ(run.exitStatus, 2) << c.message;
    EXPECT_EQ(run.out, "") << c.message;
    EXPECT_EQ(run.err, "roundbench-cli: " + c.message + "\n");
  }
}

}  // namespace
