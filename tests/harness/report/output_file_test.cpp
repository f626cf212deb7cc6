// Outputs put in place whole or not at all: what a user finds under the final name after a
// finished, failed or interrupted run.
#include "harness/report/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "core/errors.h"

namespace {

namespace fs = std::filesystem;

class OutputFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/output-file-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(Folder_); }

  std::string In(const std::string& name) const { return (Folder_ / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  size_t Entries() const { return std::distance(fs::directory_iterator(Folder_), fs::directory_iterator()); }
  static std::string MessageOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const TWorkbenchError& error) {
      return error.what();
    }
    return "(no error)";
  }

  fs::path Folder_;
};

TEST_F(OutputFileTest, CommitReplacesTheFileWholeAndKeepsItsMode) {
  const std::string path = In("cases.txt");
  std::ofstream(path) << "old\n";
  chmod(path.c_str(), 0640);
  {
    TOutputFile output(path);
    output.Stream() << "new\n";
    EXPECT_EQ(Read(path), "old\n") << "nothing under the final name before the commit";
    output.Commit();
  }
  EXPECT_EQ(Read(path), "new\n");
  EXPECT_EQ(Entries(), 1u) << "no temporary file left";
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(OutputFileTest, RoomMadeAheadHoldsWhatWasWrittenAndNoMore) {
  struct TCase {
    std::uint64_t reserved;
    std::string text;
  };
  const TCase cases[] = {{1 << 20, "short\n"}, {4, "longer than the room\n"}, {0, ""}, {64, ""}};
  for (const TCase& c : cases) {
    const std::string path = In("reserved.txt");
    {
      TOutputFile output(path);
      output.Reserve(c.reserved);
      output.Stream() << c.text;
      output.Commit();
    }
    EXPECT_EQ(Read(path), c.text) << c.reserved;
    EXPECT_EQ(fs::file_size(path), c.text.size()) << c.reserved;
    EXPECT_EQ(Entries(), 1u);
  }
  // Without a commit nothing is left, reserved or not.
  { TOutputFile output(In("never.txt")); output.Reserve(1 << 20); output.Stream() << "partial"; }
  EXPECT_FALSE(fs::exists(In("never.txt")));
}

TEST_F(OutputFileTest, WithoutCommitTheOldFileStaysAndNothingIsLeft) {
  const std::string kept = In("kept.txt");
  std::ofstream(kept) << "old\n";
  {
    TOutputFile output(kept);
    output.Stream() << std::string(3 << 20, 'x');
  }
  EXPECT_EQ(Read(kept), "old\n");
  { TOutputFile output(In("never.txt")); output.Stream() << "partial"; }
  EXPECT_FALSE(fs::exists(In("never.txt")));
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(OutputFileTest, InterruptedRunLeavesTheOldFileAndNoTemporary) {
  const std::string path = In("page.html");
  std::ofstream(path) << "old\n";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TOutputFile output(path);
    output.Stream() << std::string(4 << 20, 'y');
    output.Stream().flush();
    raise(SIGINT);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "the signal still ends the run";
  EXPECT_EQ(Read(path), "old\n");
  EXPECT_EQ(Entries(), 1u);
}

// Ctrl-C twice, or timeout's signal to the program and then to its process group: the second
// signal reaches another thread while the first one's handler is removing the temporary file.
TEST_F(OutputFileTest, TwoSignalsAtOnceStillLeaveNoTemporary) {
  const std::string path = In("cases.txt");
  for (int run = 0; run < 40; ++run) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGINT, SIG_DFL);
      TOutputFile output(path);
      output.Stream() << "partial";
      output.Stream().flush();
      std::vector<std::thread> busy;
      for (int t = 0; t < 4; ++t)
        busy.emplace_back([] {
          for (;;) std::this_thread::yield();
        });
      (void)write(ready[1], "r", 1);
      for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    kill(child, SIGINT);
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << run;
    ASSERT_EQ(Entries(), 0u) << "run " << run << " left its temporary file";
  }
}

TEST_F(OutputFileTest, FifoIsWrittenDirectly) {
  const std::string path = In("pipe");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = Read(path); });
  {
    TOutputFile output(path);
    output.Stream() << "through the pipe\n";
    output.Commit();
  }
  reader.join();
  EXPECT_EQ(received, "through the pipe\n");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(OutputFileTest, UnwritablePathsAreRefusedWithTheReason) {
  const struct {
    std::string Path, Message;
  } rows[] = {
      {Folder_.string(), "cannot write " + Folder_.string() + ": is a directory"},
      {In("missing/x.html"), "cannot write " + In("missing/x.html") + ": No such file or directory"},
      {"", "cannot write \"\": the name is empty"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(MessageOf([&] { CheckWritable(row.Path); }), row.Message);
    EXPECT_EQ(MessageOf([&] { TOutputFile output(row.Path); }), row.Message);
  }
  std::ofstream(In("plain")) << "";
  EXPECT_EQ(MessageOf([&] { CheckWritable(In("plain") + "/x"); }),
            "cannot write " + In("plain") + "/x: Not a directory");
  EXPECT_EQ(MessageOf([&] { CheckWritable("-"); }), "(no error)");
  EXPECT_EQ(MessageOf([&] { CheckWritable(In("new.json")); }), "(no error)");
}

TEST_F(OutputFileTest, TwoOutputsToOneFileAreRefused) {
  const std::string page = In("x.html");
  const std::string sameByAnotherName = Folder_.string() + "/./x.html";
  EXPECT_EQ(MessageOf([&] { CheckDistinctOutputs({{"--html", page}, {"--svg", sameByAnotherName}}); }),
            "--html and --svg name the same file " + sameByAnotherName);
  std::ofstream(page) << "";
  fs::create_symlink(page, In("link.html"));
  EXPECT_EQ(MessageOf([&] { CheckDistinctOutputs({{"--html", page}, {"--junit", In("link.html")}}); }),
            "--html and --junit name the same file " + In("link.html"));
  EXPECT_EQ(MessageOf([&] { CheckDistinctOutputs({{"--json", "-"}, {"--write", "-"}}); }),
            "--json and --write both write to standard output");
  EXPECT_EQ(MessageOf([&] { CheckDistinctOutputs({{"--html", page}, {"--svg", In("x.svg")}, {"--json", "-"}}); }),
            "(no error)");
}

}  // namespace
