// End to end: the files a run reads and writes. An output never overwrites an input or another
// output (also through a link or another name, also a file an output folder would get), standard
// output carries one document, an output written through a link writes the link's target, and
// an output that cannot be made is refused before the run.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "cli_test_support.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class CliRunFiles : public TScratchFolderTest {
 protected:
  // Runs roundbench-cli in the scratch folder, with `{}` in an argument standing for its path.
  TProcessResult Run(std::vector<std::string> arguments) {
    for (std::string& argument : arguments)
      if (const auto at = argument.find("{}"); at != std::string::npos) argument.replace(at, 2, dir_.string());
    return Cli(arguments);
  }
};

TEST_F(CliRunFiles, AnOutputThatWouldDestroyAnInputOrAnotherOutputIsRefused) {
  const std::string cases = "# rounding nearest\n# function f64_to_i64\n3FF8000000000000 2 0\n";
  Put("in.txt", cases);
  Put("kf", "# none\n");
  Put("part.json", "{}");
  fs::create_symlink("in.txt", Path("link.txt"));
  fs::create_directory(Path("hw"));
  Put("hw/frndint-single-nearest.txt", "# x\n");
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases_[] = {
      {{"validate", "--cases-file", "{}/in.txt", "--junit", "{}/in.txt", "RoundDoubleIbis"},
       "--junit names the input of --cases-file ({}/in.txt): it would be overwritten"},
      {{"validate", "--cases-file", "{}/link.txt", "--junit", "{}/./in.txt", "RoundDoubleIbis"},
       "--junit names the input of --cases-file ({}/./in.txt): it would be overwritten"},
      {{"merge", "{}/part.json", "--junit", "{}/part.json"},
       "--junit names the input of PART ({}/part.json): it would be overwritten"},
      {{"unit", "--known-failures", "{}/kf", "--junit", "{}/kf"},
       "--junit names the input of --known-failures ({}/kf): it would be overwritten"},
      {{"unit", "--cases-dir", "{}/hw", "--junit", "{}/hw/frndint-single-nearest.txt"},
       "--junit names the input of --cases-dir ({}/hw/frndint-single-nearest.txt): it would be overwritten"},
      {{"unit", "--write", "{}/hw", "--operation", "frndint", "--junit", "{}/hw/frndint-single-up.txt"},
       "--junit and --write name the same file {}/hw/frndint-single-up.txt"},
      {{"unit", "--write", "{}", "--known-failures", "{}/hw/../fistp-m64-double-down.txt"},
       "--write names the input of --known-failures ({}/fistp-m64-double-down.txt): it would be overwritten"},
      {{"rank", "--html", "{}/x.html", "--svg", "{}/x.html"}, "--html and --svg name the same file {}/x.html"},
      {{"validate", "--cases-file", "{}/in.txt", "-o", "{}/in.txt", "RoundDoubleIbis"},
       "--output names the input of --cases-file ({}/in.txt): it would be overwritten"},
      {{"validate", "-o", "{}/out.txt", "--junit", "{}/out.txt"}, "--junit and --output name the same file {}/out.txt"},
      // Two documents on standard output.
      {{"validate", "--junit", "-", "--json", "RoundDoubleIbis"}, "--json and --junit both write to standard output"},
      {{"validate", "--junit", "-", "RoundDoubleIbis"}, "the report lines and --junit both write to standard output"},
      {{"rank", "--html", "-", "--json"}, "--json and --html both write to standard output"},
      {{"rank", "--svg", "-"}, "the report lines and --svg both write to standard output"},
      {{"validate", "--cases", "edges", "--write", "-", "--junit", "-"},
       "--junit and --write both write to standard output"},
      // -o takes everything meant for standard output: another document there would join it.
      {{"validate", "-o", "{}/out.txt", "--junit", "-"}, "the report lines and --junit both write to standard output"},
  };
  for (const auto& c : cases_) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments[1] + " " + c.arguments[3]);
    const TProcessResult run = Run(c.arguments);
    std::string message = c.message;
    while (message.find("{}") != std::string::npos) message.replace(message.find("{}"), 2, dir_.string());
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "roundbench-cli: " + message + "\n");
  }
  EXPECT_EQ(Read(Path("in.txt")), cases);
  EXPECT_EQ(Read(Path("kf")), "# none\n");
  EXPECT_EQ(Read(Path("hw/frndint-single-nearest.txt")), "# x\n");
  // The report on standard error leaves standard output to the cases.
  const TProcessResult cases_on_stdout = Run({"validate", "--cases", "edges", "--write", "-", "RoundSingleTern2"});
  EXPECT_EQ(cases_on_stdout.exitStatus, 0) << cases_on_stdout.err;
  EXPECT_TRUE(cases_on_stdout.out.starts_with("# rounding nearest\n")) << cases_on_stdout.out.substr(0, 80);
}

// roundbench-unit, the unit command alone, goes through the same checks.
TEST_F(CliRunFiles, TheUnitProgramChecksItsOptionsAndFilesAlike) {
  Put("kf", "# none\n");
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--junit", ""}, "--junit: the value is empty"},
      {{"--cases-dir", ""}, "--cases-dir: the value is empty"},
      {{"--threads", "1.5"}, "--threads: '1.5' is not a whole number from 1 to 4096"},
      {{"--known-failures", Path("kf"), "--junit", Path("kf")},
       "--junit names the input of --known-failures (" + Path("kf") + "): it would be overwritten"},
  };
  for (const auto& c : cases) {
    const TProcessResult run = RunProcess(ROUNDBENCH_UNIT, c.arguments);
    EXPECT_EQ(run.exitStatus, 2) << c.message;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "roundbench-unit: " + c.message + "\n");
  }
  EXPECT_EQ(Read(Path("kf")), "# none\n");
}

// A run killed outright while it writes a large case file (a batch system's timeout, the OOM
// killer) leaves nothing behind: the file being written has no name until it is whole.
TEST_F(CliRunFiles, AKilledWriteLeavesNoFile) {
  const pid_t writer = StartProcess(ROUNDBENCH_CLI, {"validate", "--cases", "random", "--count", "100000000", "--write",
                                                     Path("big.txt"), "RoundDoubleIbis"});
  // Long enough to be writing, far too short to finish.
  usleep(700000);
  kill(writer, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
  EXPECT_EQ(Entries(), 0u) << "the killed run left a file";
}

// --write through a link writes the file it points to; the link stays a link.
TEST_F(CliRunFiles, WritingThroughALinkWritesItsTarget) {
  fs::create_directory(Path("real"));
  fs::create_symlink("real/cases.txt", Path("cases.txt"));
  const TProcessResult run = Run({"validate", "--cases", "edges", "--write", "{}/cases.txt", "RoundSingleTern2"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(Path("cases.txt")));
  EXPECT_TRUE(Read(Path("real/cases.txt")).starts_with("# rounding nearest\n"));
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("real")), fs::directory_iterator()), 1);
}

// An output where no file can be made is refused before the run, also for root, whom the
// permission bits do not stop: every output file of every command, by the one check of the
// declared files (a page or a plot naming its option), with nothing run or printed.
TEST_F(CliRunFiles, AnOutputNoFileCanBeMadeForIsRefusedBeforeTheRun) {
  Put("part.json", "{}");
  const struct {
    std::vector<std::string> arguments;  // `{}` the unwritable path
    std::string refusal;                 // what the message starts with before the path
  } cases[] = {
      {{"rank", "--rounds", "6", "--svg", "{}", "RoundSingleTern2"}, "--svg: cannot write "},
      {{"benchmark", "--repeat", "2", "--html", "{}", "RoundSingleTern2"}, "--html: cannot write "},
      {{"validate", "--junit", "{}", "RoundSingleTern2"}, "cannot write "},
      {{"validate", "--cases", "edges", "--write", "{}", "RoundSingleTern2"}, "cannot write "},
      {{"validate", "--exhaustive", "--stride", "65536", "-o", "{}", "RoundSingleTern2"}, "cannot write "},
      {{"merge", "--junit", "{}", Path("part.json")}, "cannot write "},
      {{"unit", "--operation", "fld", "--width", "single", "--junit", "{}"}, "cannot write "},
  };
  for (const std::string& path : {std::string("/proc/x.svg"), Path("missing/x.svg")})
    for (const auto& c : cases) {
      std::vector<std::string> arguments = c.arguments;
      for (std::string& argument : arguments)
        if (argument == "{}") argument = path;
      SCOPED_TRACE(arguments[0] + " " + path + " " + c.refusal);
      const TProcessResult run = Cli(arguments);
      EXPECT_EQ(run.exitStatus, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_TRUE(run.err.starts_with("roundbench-cli: " + c.refusal + path + ": ")) << run.err;
    }
}

}  // namespace
