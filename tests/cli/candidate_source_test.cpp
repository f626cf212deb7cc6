// The candidate sources that add to the nameable routines, in process.
#include <CLI/CLI.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/cli_candidates.h"
#include "harness/test_candidates.h"
#include "x87_fixture.h"

namespace {

// A source with an option of its own that, when given, makes its routine the default run.
class TOptionalTruncating : public TCandidateSource {
 public:
  void AddOptions(CLI::App& command) override {
    command.add_flag("--truncating", enabled_, "Run the truncating Single routine instead");
    ++commandsOffered_;
  }
  void Contribute(TRoutineSet& set) override {
    if (!enabled_) return;
    set.Add({"TruncatingSingle", TruncatingSingle, std::nullopt});
    set.defaults = {set.All().back()};
  }
  int commandsOffered_ = 0;

 private:
  bool enabled_ = false;
};

class CandidateSourceRun : public X87Test {
 protected:
  // Runs the command line in this process, so the test can hand over a source object and inspect
  // it afterwards. Each call overwrites out and err.
  int Run(std::vector<std::string> arguments, TCandidateSource& source) {
    arguments.insert(arguments.begin(), "roundbench-cli");
    std::vector<char*> argv;
    // The pointers refer to the strings inside arguments, so the program name has to be inserted
    // before this loop; a later insertion could move them.
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The count comes from arguments and not from argv, which is one longer because of its closing
    // null pointer.
    const int status = RunRoundbenchCli(static_cast<int>(arguments.size()), argv.data(), {&source});
    out = ::testing::internal::GetCapturedStdout();
    err = ::testing::internal::GetCapturedStderr();
    return status;
  }
  std::string out, err;
};

TEST_F(CandidateSourceRun, ASourcesOptionAndCandidatesReachValidateAndBenchmark) {
  TOptionalTruncating source;
  EXPECT_EQ(Run({"validate", "--truncating"}, source), 1) << err;
  EXPECT_EQ(source.commandsOffered_, 4);  // validate, benchmark, convert and rank, not compare
  EXPECT_EQ(out, "TruncatingSingle\tFailed\n");

  TOptionalTruncating named;
  EXPECT_EQ(Run({"benchmark", "--truncating", "--json", "TruncatingSingle"}, named), 0) << err;
  EXPECT_NE(out.find("\"label\": \"TruncatingSingle\""), std::string::npos) << out;

  // Without its option the source adds nothing: the label is unknown.
  TOptionalTruncating off;
  EXPECT_EQ(Run({"validate", "TruncatingSingle"}, off), 2);
  EXPECT_NE(err.find("unknown label 'TruncatingSingle'"), std::string::npos) << err;

  // convert runs the source's routine, at its width, beside the reference of that width.
  TOptionalTruncating convert;
  EXPECT_EQ(Run({"convert", "--truncating", "1.5"}, convert), 0) << err;
  EXPECT_NE(out.find("\nTruncatingSingle\t1\tinexact\nRoundSingleRTL\t2\tinexact\n"), std::string::npos) << out;
}

// A label from the command line need not be UTF-8; the JSON document is still printed whole.
TEST_F(CandidateSourceRun, JsonWithALabelThatIsNotUtf8) {
  // The source and the command line carry the same raw byte, so the label is found by its bytes;
  // the replacement character appears only in the printed JSON.
  TFixedCandidates source({{"Odd\xff", NearestSingle, std::nullopt}});
  EXPECT_EQ(Run({"validate", "--json", "Odd\xff"}, source), 0) << err;
  nlohmann::json document;
  ASSERT_NO_THROW(document = nlohmann::json::parse(out)) << out;
  EXPECT_EQ(document["results"][0]["label"], "Odd\xEF\xBF\xBD");  // U+FFFD in place of the byte
  EXPECT_EQ(document["results"][0]["verdict"], "Passed");
}

}  // namespace
