// Case files end to end as a user of TestFloat meets them: raw testfloat_gen lines read under
// --rounding (TestFloat's mode names too), standard input and output, the candidates of the
// file's widths by default, files of another function refused, the report's positions as lines,
// messages that stay short and readable, --write replaced whole or not at all, and shards named
// by a batch system's environment.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "cli_test_support.h"
#include "scratch_folder.h"

namespace {

const std::string Wrong = WRONG_ROUNDING_PATH;

class CliCaseFiles : public TScratchFolderTest {};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A shell command line's word.
std::string Quoted(const std::string& word) { return "'" + word + "'"; }

TProcessResult Shell(const std::string& command) { return RunProcess("/bin/sh", {"-c", command}, {{"LC_ALL=C"}}); }

const std::string Cli_ = ROUNDBENCH_CLI;

// --write-format testfloat writes exactly the lines of our own form without its head; read back
// raw, the file needs its rounding named (ours or TestFloat's name), checks the candidates of
// its width when none is named, and reads from standard input as from the file.
TEST_F(CliCaseFiles, TestFloatsFormBothWays) {
  const std::string ours = Path("down.txt"), raw = Path("down-raw.txt");
  ASSERT_EQ(Cli({"validate", "--cases", "edges", "--rounding", "down", "--write", ours, "RoundDoubleIbis"}).exitStatus,
            0);
  const TProcessResult written = Cli({"validate", "--cases", "edges", "--rounding", "down", "--write", raw,
                                      "--write-format", "testfloat", "RoundDoubleIbis"});
  ASSERT_EQ(written.exitStatus, 0) << written.err;
  const std::string head = "# rounding down\n# function f64_to_i64\n";
  EXPECT_EQ(Slurp(ours).substr(0, head.size()), head);
  EXPECT_EQ(Slurp(ours).substr(head.size()), Slurp(raw));
  EXPECT_EQ(Lines(Slurp(raw)).size(), 1642u);

  const TProcessResult unnamed = Cli({"validate", "--cases-file", raw});
  EXPECT_EQ(unnamed.exitStatus, 2);
  EXPECT_NE(
      unnamed.err.find("has no '# rounding' line (as a file of testfloat_gen): name its rounding with --rounding"),
      std::string::npos)
      << unnamed.err;

  // Both Double candidates, nothing of the other widths.
  const std::vector<std::string> expected{
      "RoundDoubleTern2\tPassed", "  cases of " + raw + ": 1642 cases checked, all agreed", "RoundDoubleIbis\tPassed",
      "  cases of " + raw + ": 1642 cases checked, all agreed"};
  for (const char* rounding : {"down", "min"}) {
    const TProcessResult run = Cli({"validate", "--cases-file", raw, "--rounding", rounding});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(Lines(run.out), expected);
  }
  // Under another rounding the file's results are wrong for the candidates.
  EXPECT_EQ(Cli({"validate", "--cases-file", raw, "--rounding", "max"}).exitStatus, 1);
  // A file with its head keeps refusing a rounding that is not its own, by any name.
  EXPECT_EQ(Cli({"validate", "--cases-file", ours, "--rounding", "max"}).exitStatus, 2);
  EXPECT_EQ(Cli({"validate", "--cases-file", ours, "--rounding", "min"}).exitStatus, 0);

  // From a pipe: read once for one candidate, copied to be read again for two.
  for (const std::string labels : {"RoundDoubleIbis", ""}) {
    const TProcessResult piped =
        Shell("cat " + Quoted(raw) + " | " + Cli_ + " validate --cases-file - --rounding min " + labels);
    EXPECT_EQ(piped.exitStatus, 0) << piped.err;
    const auto lines = Lines(piped.out);
    ASSERT_EQ(lines.size(), labels.empty() ? 4u : 2u) << piped.out;
    EXPECT_EQ(lines[1], "  cases of standard input: 1642 cases checked, all agreed");
  }

  // --write -: the cases on standard output, as testfloat_ver would read them, the report on
  // standard error.
  const TProcessResult out = Cli({"validate", "--cases", "edges", "--rounding", "down", "--write", "-",
                                  "--write-format", "testfloat", "RoundDoubleIbis"});
  EXPECT_EQ(out.exitStatus, 0);
  EXPECT_EQ(out.out, Slurp(raw));
  EXPECT_EQ(out.err, "RoundDoubleIbis\tPassed\n  edges: 1642 cases checked, all agreed\n");
}

TEST_F(CliCaseFiles, RefusedFilesAndCombinations) {
  const std::string singles =
      Put("singles.txt", "# rounding up\n3F800000 0000000000000001 00\n3FC00000 0000000000000002 01\n");
  struct TRefusal {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::string nul(
      "3F8\0"
      "0000 0000000000000001 00\n",
      30);
  const TRefusal refusals[] = {
      {{"--cases", "edges", "--write", Path("w.txt"), "--write-format", "testfloat"},
       "--write-format testfloat writes the cases of one width"},
      {{"--cases", "edges", "--write-format", "testfloat", "RoundDoubleIbis"}, "--write-format requires --write"},
      {{"--cases", "edges", "--write", Path("none/w.txt"), "RoundDoubleIbis"}, Path("none/w.txt")},
      // A named candidate of a width the file does not hold: what it holds and what to do.
      {{"--cases-file", singles, "RoundDoubleIbis"},
       singles + " holds no double cases for RoundDoubleIbis (it holds 2 single cases): name candidates of the file's "
                 "widths, or none to check those of its widths"},
      {{"--cases-file", Put("u.txt", "# function f64_to_ui64\n# rounding up\n")},
       ":1: the file holds cases of 'f64_to_ui64': its results are ui64, not signed 64-bit integers (i64)"},
      {{"--cases-file", Put("f.txt", "# function f32_to_i64\n# rounding up\n"), "RoundDoubleIbis"},
       "holds f32_to_i64 cases (its '# function' line): RoundDoubleIbis is a double candidate"},
      {{"--cases-file", dir_.string()}, dir_.string() + " is a directory, not a case file"},
      // Found in a loaded routine's child process, and still the file's error, not the routine's.
      {{"--cases-file", Put("bad.txt", "# rounding up\n3F800000 0000000000000001 00\n3F80000G 0000000000000001 00\n"),
        "--load", Wrong + ":RoundSingleLeavesValue:single"},
       "bad.txt:3: the operand '3F80000G' is not hexadecimal"},
      {{"--cases-file", "/dev/zero", "--rounding", "up"},
       "/dev/zero:1: the line is longer than 256 bytes: not a case line"},
      {{"--cases-file", Put("nul.txt", nul), "--rounding", "up"}, ":1: the operand '3F8\\x000000' is not hexadecimal"},
      {{"--cases-file", Put("wide.txt", std::string(200, '7') + " 0000000000000001 00\n"), "--rounding", "up"},
       ":1: the operand '" + std::string(64, '7') +
           "...' must have 8 (Single), 16 (Double) or 20 (Extended) hex digits"},
  };
  for (const TRefusal& refusal : refusals) {
    std::vector<std::string> arguments{"validate"};
    arguments.insert(arguments.end(), refusal.arguments.begin(), refusal.arguments.end());
    SCOPED_TRACE(refusal.message);
    const TProcessResult run = Cli(arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(refusal.message), std::string::npos) << run.err;
    EXPECT_LT(run.err.size(), 400u);
  }
}

// A stop by a change of the unit and a disagreement are both named by the file's line, in the
// lines and in JSON.
TEST_F(CliCaseFiles, PositionsAreLines) {
  const std::string file = Put("lines.txt",
                               "# rounding nearest\n\n3F800000 0000000000000001 00\n\n3FC00000 0000000000000002 01\n"
                               "40200000 0000000000000003 01\n");
  const TProcessResult stopped =
      Cli({"validate", "--cases-file", file, "--load", Wrong + ":RoundSingleLeavesValue:single", "--json"});
  EXPECT_EQ(stopped.exitStatus, 2);
  EXPECT_EQ(ParseJson(stopped)["results"][0]["stoppedAtLine"], 3);
  const TProcessResult lines =
      Cli({"validate", "--cases-file", file, "--load", Wrong + ":RoundSingleLeavesValue:single"});
  EXPECT_EQ(Lines(lines.out)[1], "  cases of " + file +
                                     ": 0 cases checked, stopped at line 3, 1 (bits 0x3F800000), by a "
                                     "change of the x87 unit");
  // 2.5 rounds to 2 to nearest: the file's 3 at line 6 is the first disagreement.
  const TProcessResult wrong = Cli({"validate", "--cases-file", file, "RoundSingleTern2"});
  EXPECT_EQ(wrong.exitStatus, 1);
  EXPECT_EQ(Lines(wrong.out)[1], "  cases of " + file +
                                     ": 3 cases checked, 1 disagreed; the first at line 6: 2.5 (bits "
                                     "0x40200000), file 3 (invalid flag clear), candidate 2 (invalid flag clear)");
}

// An interrupted --write leaves the old file as it was and nothing else; a finished one replaces it.
TEST_F(CliCaseFiles, WriteReplacesTheFileWholeOrNotAtAll) {
  const std::string file = Put("cases.txt", "old\n");
  const TProcessResult interrupted =
      RunProcess("/usr/bin/timeout", {"-s", "TERM", "0.3", Cli_, "validate", "--cases", "random", "--count",
                                      "4000000000", "--write", file, "RoundDoubleIbis"});
  EXPECT_EQ(interrupted.exitStatus, 124) << interrupted.err;
  EXPECT_EQ(Slurp(file), "old\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
  ASSERT_EQ(Cli({"validate", "--cases", "random", "--count", "10", "--write", file, "RoundDoubleIbis"}).exitStatus, 0);
  EXPECT_EQ(Lines(Slurp(file)).size(), 12u);
}

// A head followed by 64 MiB of blank lines, from a pipe, is read in constant memory: the run passes
// with an address space of 60 MB, less than the blank lines alone.
TEST(CliCaseFileMemory, ALongHeadIsReadInConstantMemory) {
  const std::string command =
      "{ printf '# rounding down\\n'; head -c 67108864 /dev/zero | tr '\\0' '\\n'; "
      "printf '3FF8000000000000 0000000000000001 01\\n'; } | prlimit --as=60000000 " ROUNDBENCH_CLI
      " validate --cases-file - -j 1 RoundDoubleIbis";
  const TProcessResult run = RunProcess("/bin/sh", {"-c", command});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, "RoundDoubleIbis\tPassed\n  cases of standard input: 1 case checked, all agreed\n");
}

// A write of case lines that fails says so in one line, with the file and the reason, whether it
// fails as the lines stream out or at the last bytes, as the run goes or before it.
TEST(CliCaseWrites, AFailedWriteNamesTheFileAndTheReason) {
  const std::vector<std::vector<std::string>> runs = {
      {"validate", "--cases", "random", "--count", "100000", "--write", "/dev/full", "RoundDoubleIbis"},
      {"validate", "--cases", "edges", "--write", "/dev/full", "RoundSingleIbis"},
      {"validate", "--cases", "edges", "--write", "/dev/full", "--load", Wrong + ":RoundSingleTruncating:single"},
      {"validate", "--cases", "edges", "--write", "/dev/full", "RoundSingleIbis", "RoundDoubleIbis"},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run[2] + " " + run.back());
    const TProcessResult result = Cli(run);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err, "roundbench-cli: cannot write /dev/full: No space left on device\n");
  }
}

// Shards named by the environment of a Slurm array task or a Kubernetes Indexed Job's pod cover
// the same cases as --shard K/N; a refusal names the option (the refusals themselves:
// harness/shards/shards_test.cpp).
TEST(CliShards, FromTheEnvironmentOfABatchSystem) {
  const std::vector<std::string> run{"validate", "--cases", "random", "--count", "1000", "--json", "RoundDoubleIbis"};
  const auto checkedWith = [&](const std::string& shard, const std::vector<std::string>& environment) {
    std::vector<std::string> arguments = run;
    arguments.insert(arguments.end(), {"--shard", shard});
    const TProcessResult part = Cli(arguments, {environment});
    EXPECT_EQ(part.exitStatus, 0) << shard << ": " << part.err;
    const json document = ParseJson(part);
    return std::vector<json>{document["shard"], document["results"][0]["checked"]};
  };
  const std::vector<json> third{json{{"index", 3}, {"of", 4}}, 250};
  EXPECT_EQ(checkedWith("3/4", {}), third);
  EXPECT_EQ(checkedWith("slurm", {"SLURM_ARRAY_TASK_ID=7", "SLURM_ARRAY_TASK_MIN=5", "SLURM_ARRAY_TASK_COUNT=4"}),
            third);
  EXPECT_EQ(checkedWith("indexed/4", {"JOB_COMPLETION_INDEX=2"}), third);

  std::vector<std::string> refused = run;
  refused.insert(refused.end(), {"--shard", "indexed/4"});
  const TProcessResult part = Cli(refused, {{"JOB_COMPLETION_INDEX=4"}});
  EXPECT_EQ(part.exitStatus, 2);
  EXPECT_EQ(part.out, "");
  EXPECT_EQ(part.err,
            "roundbench-cli: --shard indexed/4: JOB_COMPLETION_INDEX=4 is not below the 4 completions given\n");
  // A shard with no case would pass having checked nothing: refused, as exhaustive runs refuse one
  // with no pattern.
  const TProcessResult empty =
      Cli({"validate", "--cases", "random", "--count", "2", "--shard", "1/3", "RoundDoubleIbis"});
  EXPECT_EQ(empty.exitStatus, 2);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "roundbench-cli: --shard 1/3: more parts than cases\n");
  const TProcessResult huge =
      Cli({"validate", "--cases", "random", "--shard", "slurm", "RoundDoubleIbis"},
          {{"SLURM_ARRAY_TASK_ID=0", "SLURM_ARRAY_TASK_MIN=0", "SLURM_ARRAY_TASK_COUNT=18446744073709551615"}});
  EXPECT_EQ(huge.exitStatus, 2);
  EXPECT_EQ(huge.err, "roundbench-cli: --shard slurm: more parts than cases\n");
  // The exhaustive run takes the same shards.
  const TProcessResult exhaustive =
      Cli({"validate", "--exhaustive", "--stride", "65537", "--shard", "99999999999999999999/3", "RoundSingleTern2"});
  EXPECT_EQ(exhaustive.exitStatus, 2);
  EXPECT_NE(exhaustive.err.find("--shard 99999999999999999999/3: expected K/N"), std::string::npos) << exhaustive.err;
}

}  // namespace
