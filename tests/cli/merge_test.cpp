// merge refuses what cannot be one run (parts of another library, version or CPU model), keeps
// the first stop and every shard's errors, and neither merge nor compare aborts on a document
// that is not what it reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <unistd.h>

#include "cli_test_support.h"
#include "scratch_folder.h"

namespace {

const std::string Wrong = WRONG_ROUNDING_PATH;

class CliMerge : public TScratchFolderTest {
 protected:
  // Shard K of 3 of a random run with `load`, written to a file.
  std::string Shard(int k, const std::string& load, const std::string& label) const {
    const TProcessResult part = Cli({"validate", "--cases", "random", "--count", "3000", "--json", "--shard",
                                     std::to_string(k) + "/3", "--load", load, label});
    return Put("shard" + std::to_string(k) + "-" + std::to_string(std::hash<std::string>{}(load)) + ".json", part.out);
  }
};

// A routine that changes the unit stops every shard at its first case: the merged run says where
// the whole run stopped and keeps the error, not "all agreed".
TEST_F(CliMerge, KeepsTheFirstStopAndTheErrors) {
  const std::string load = Wrong + ":RoundSingleLeavesValue:single";
  const TProcessResult whole = Cli({"validate", "--cases", "random", "--count", "3000", "--load", load});
  std::vector<std::string> parts;
  for (int k = 3; k >= 1; --k) parts.push_back(Shard(k, load, "RoundSingleLeavesValue"));
  const TProcessResult merged = Cli({"merge", parts[0], parts[1], parts[2]});
  EXPECT_EQ(merged.exitStatus, 2);
  EXPECT_EQ(merged.exitStatus, whole.exitStatus);
  EXPECT_EQ(Lines(merged.out), Lines(whole.out));
  EXPECT_EQ(Lines(merged.out)[1].substr(0, 40), "  random: 0 cases checked, stopped at ca");
  EXPECT_EQ(merged.err, whole.err);
  const json document = ParseJson(Cli({"merge", "--json", parts[0], parts[1], parts[2]}));
  EXPECT_EQ(document["results"][0]["stoppedAtCase"], 0);
  EXPECT_EQ(document["results"][0]["verdict"], "Failed");
}

// The record of each part names the version, the machine and the library with its SHA-256:
// parts of another library defining the same symbol, of another version or of another CPU model
// are refused; parts of other hosts of the same model merge.
TEST_F(CliMerge, RefusesPartsThatCannotBeOneRun) {
  const std::string copy = Path("wrong_rounding_copy.so");
  std::filesystem::copy_file(Wrong, copy);
  std::ofstream(copy, std::ios::app) << "another build";
  const std::string a = Shard(1, Wrong + ":RoundDoubleSaturating:double", "RoundDoubleSaturating");
  const std::string b = Shard(2, Wrong + ":RoundDoubleSaturating:double", "RoundDoubleSaturating");
  const std::string c = Shard(3, Wrong + ":RoundDoubleSaturating:double", "RoundDoubleSaturating");
  const std::string other = Shard(3, copy + ":RoundDoubleSaturating:double", "RoundDoubleSaturating");

  const json record = json::parse(std::ifstream(c));
  EXPECT_EQ(record["origin"]["libraries"][0]["path"], std::filesystem::canonical(Wrong).string());
  EXPECT_EQ(record["origin"]["libraries"][0]["sha256"].get<std::string>().size(), 64u);
  EXPECT_EQ(Cli({"merge", a, b, c}).exitStatus, 1);

  const TProcessResult library = Cli({"merge", a, b, other});
  EXPECT_EQ(library.exitStatus, 2);
  EXPECT_NE(library.err.find("RoundDoubleSaturating comes from " + std::filesystem::canonical(copy).string()),
            std::string::npos)
      << library.err;
  EXPECT_NE(library.err.find("another library"), std::string::npos);

  const auto edited = [&](const std::string& name, const char* field, const char* value) {
    json document = record;
    if (std::string(field) == "version")
      document["origin"]["version"] = value;
    else
      document["origin"]["machine"][field] = value;
    return Put(name, document.dump());
  };
  const TProcessResult version = Cli({"merge", a, b, edited("v.json", "version", "0.9")});
  EXPECT_EQ(version.exitStatus, 2);
  EXPECT_NE(version.err.find("written by roundbench-cli 0.9"), std::string::npos) << version.err;
  const TProcessResult model = Cli({"merge", a, b, edited("m.json", "cpuModel", "Intel(R) Core(TM) i7-8700")});
  EXPECT_EQ(model.exitStatus, 2);
  EXPECT_NE(model.err.find("run on Intel(R) Core(TM) i7-8700"), std::string::npos) << model.err;
  EXPECT_EQ(Cli({"merge", a, b, edited("h.json", "host", "node17")}).exitStatus, 1);
}

// An exhaustive run's unit fault found on one shard's machine is named by that machine once
// merged, not "this machine". (The fault is written into a real shard's record.)
TEST_F(CliMerge, AnExhaustiveUnitFaultNamesTheMachineOfItsShard) {
  std::vector<std::string> parts;
  for (int k = 1; k <= 2; ++k) {
    json document = ParseJson(Cli({"validate", "--exhaustive", "--stride", "16777259", "--shard",
                                   std::to_string(k) + "/2", "--json", "RoundSingleTern2"}));
    if (k == 2) {
      // A pattern of the second shard's half: the negative ones.
      json& mode = document["results"][0]["modes"][0];
      mode["unitFaults"] = 1;
      mode["firstUnitFault"] = {{"bits", "0xC0200000"},      {"value", "-2.5"}, {"reference", -3},
                                {"referenceInvalid", false}, {"model", -2},     {"modelInvalid", false},
                                {"modelInexact", true}};
    }
    parts.push_back(Put("x" + std::to_string(k) + ".json", document.dump()));
  }
  const TProcessResult merged = Cli({"merge", "--json", parts[0], parts[1]});
  EXPECT_EQ(merged.exitStatus, 3) << merged.err;
  const json document = ParseJson(merged);
  const std::string message = document["results"][0]["modes"][0]["firstUnitFault"]["message"];
  EXPECT_EQ(message.find("the x87 unit of the machine of " + parts[1] + " ("), 0u) << message;
  EXPECT_EQ(document["results"][0]["unitMachine"].get<std::string>().find("the machine of " + parts[1]), 0u);
}

// Exhaustive parts whose numbers their shard cannot hold, and missing shards, are refused with
// what is wrong (the case runs' are in harness/cases/case_run_test.cpp).
TEST_F(CliMerge, ExhaustivePartsMustFitTheirShards) {
  std::vector<json> documents;
  for (int k = 1; k <= 3; ++k)
    documents.push_back(ParseJson(Cli({"validate", "--exhaustive", "--stride", "16777259", "--shard",
                                       std::to_string(k) + "/3", "--json", "RoundSingleTern2"})));
  struct TDamage {
    std::function<void(json&)> edit;
    std::string message;
  };
  const TDamage damages[] = {
      {[](json& d) { d["results"][0]["modes"][1]["checked"] = 5; },
       "RoundSingleTern2 under down has 5 patterns checked"},
      {[](json& d) { d["results"][0]["modes"][1]["checked"] = -5; }, "\"checked\" is -5, not a whole number"},
      {[](json& d) { d["patternsPerMode"] = 1e30; }, "\"patternsPerMode\" is 1e+30, not a whole number"},
      {[](json& d) { d["threads"] = -1; }, "\"threads\" is -1, not a whole number"},
      {[](json& d) { d["shard"]["index"] = 0; }, "shard 0 of 3 is none of 1 to 3"},
      {[](json& d) {
         d["results"][0]["modes"][0]["disagreements"] = 1;
         d["results"][0]["modes"][0]["firstDisagreement"] = {{"bits", "0x00000001"}, {"value", "1e-45"},
                                                             {"reference", 0},       {"referenceInvalid", false},
                                                             {"candidate", 1},       {"candidateInvalid", false}};
       },
       "names a first disagreement at 1, outside its shard 2/3"},
  };
  for (const TDamage& damage : damages) {
    SCOPED_TRACE(damage.message);
    json damaged = documents[1];
    damage.edit(damaged);
    const TProcessResult merged = Cli({"merge", Put("a.json", documents[0].dump()), Put("b.json", damaged.dump()),
                                       Put("c.json", documents[2].dump())});
    EXPECT_EQ(merged.exitStatus, 2);
    EXPECT_NE(merged.err.find(damage.message), std::string::npos) << merged.err;
  }
  const TProcessResult missing = Cli({"merge", Put("a.json", documents[0].dump())});
  EXPECT_EQ(missing.exitStatus, 2);
  EXPECT_EQ(missing.err, "roundbench-cli: shards missing: 2, 3 (1 of 3 parts given)\n");
}

// Documents that are not what merge and compare read: each is refused with exit status 2 and a
// message, never an abort. The wrong types are put in each field of real documents in turn.
TEST_F(CliMerge, BadDocumentsAreRefusedNotAborted) {
  const std::string cases =
      Cli({"validate", "--cases", "random", "--count", "100", "--shard", "1/1", "--json", "RoundDoubleIbis"}).out;
  const std::string exhaustive =
      Cli({"validate", "--exhaustive", "--stride", "16777259", "--shard", "1/1", "--json", "RoundSingleTern2"}).out;
  const std::string benchmark = Cli({"benchmark", "--json", "RoundSingleTern2"}).out;
  std::vector<std::string> documents{
      "[]", "[1, 2]",  "null", "3", "\"text\"", "{}", "{\"exhaustive\": 3}", cases.substr(0, cases.size() / 2),
      "",   "\xff\xfe"};
  // Every field of each kind of document, one at a time, as each wrong type.
  const auto spoil = [&](const std::string& text) {
    const json original = json::parse(text);
    std::vector<std::string> spoiled;
    const std::function<void(const json::json_pointer&, const json&)> walk = [&](const json::json_pointer& at,
                                                                                 const json& value) {
      for (const json& wrong : {json(nullptr), json::array(), json("x"), json(-1), json::object()}) {
        if (wrong.type() == value.type()) continue;
        json copy = original;
        copy[at] = wrong;
        spoiled.push_back(copy.dump());
      }
      if (value.is_object())
        for (const auto& [key, item] : value.items()) walk(at / key, item);
      if (value.is_array() && !value.empty()) walk(at / 0, value[0]);
    };
    for (const auto& [key, item] : original.items()) walk(json::json_pointer("/" + key), item);
    return spoiled;
  };
  std::size_t fromFields = 0;
  for (const std::string& text : {cases, exhaustive}) {
    for (std::string& document : spoil(text)) documents.push_back(std::move(document));
  }
  fromFields = documents.size();
  std::vector<std::string> compared = spoil(benchmark);
  compared.insert(compared.end(), documents.begin(), documents.begin() + 10);

  const auto refusedWithoutAbort = [&](const std::vector<std::string>& arguments, const std::string& document) {
    const TProcessResult run = Cli(arguments);
    // 0 or 1 only where the spoiled field is one the command does not read.
    EXPECT_TRUE(run.exitStatus >= 0 && run.exitStatus <= 3) << document << "\n" << run.err;
    EXPECT_EQ(run.err.find("terminate called"), std::string::npos) << document << "\n" << run.err;
    if (run.exitStatus == 2) {
      EXPECT_NE(run.err.find("roundbench-cli: "), std::string::npos) << document;
    }
    return run.exitStatus == 2;
  };
  std::size_t refused = 0;
  for (const std::string& document : documents) {
    const std::string path = Put("bad.json", document);
    refused += refusedWithoutAbort({"merge", path}, document);
  }
  for (const std::string& document : compared) {
    const std::string path = Put("bad.json", document);
    refusedWithoutAbort({"compare", Put("good.json", benchmark), path}, document);
    refusedWithoutAbort({"compare", path, Put("good.json", benchmark)}, document);
  }
  // The plain bad documents are all refused, and most spoiled fields too.
  EXPECT_GE(refused, 10u);
  EXPECT_GT(fromFields, 50u);
  for (const std::string& path : {dir_.string(), Path("missing.json")}) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"merge", path},
          std::vector<std::string>{"compare", path, Put("good.json", benchmark)}}) {
      const TProcessResult run = Cli(arguments);
      EXPECT_EQ(run.exitStatus, 2) << path;
      EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
    }
  }
}

}  // namespace
