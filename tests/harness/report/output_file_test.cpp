// Outputs put in place whole or not at all: what a user finds under the final name after a
// finished, failed or interrupted run.
#include "harness/report/output_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/errors.h"
#include "harness/isolation/ending_signals.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Exercises output files in a scratch folder: a test opens one, writes through its stream, then
// commits or lets it go out of scope, and looks at what lies under the final name. The signal
// tests fork a child that does the writing or arms the cleanup, so that the ending signal hits the
// child while the parent waits for it and inspects the folder. A forgotten temporary file shows up
// as one entry too many. Refusals are compared as text, with "(no error)" standing for an action
// that went through.
class OutputFileTest : public TScratchFolderTest {
 protected:
  std::string In(const std::string& name) const { return Path(name); }
  static std::string MessageOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const TWorkbenchError& error) {
      return error.what();
    }
    return "(no error)";
  }

  // A reference to the fixture's folder, not a copy, so it shows whatever path dir_ holds when a
  // test runs.
  const std::filesystem::path& Folder_ = dir_;
};

TEST_F(OutputFileTest, CommitReplacesTheFileWholeAndKeepsItsMode) {
  const std::string path = In("cases.txt");
  std::ofstream(path) << "old\n";
  // Under the common umask 022 a newly created file would get 0644, so 0640 afterwards shows that
  // the old mode was carried over.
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
  // The mask keeps the permission bits and drops the file type that st_mode also holds.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(OutputFileTest, RoomMadeAheadHoldsWhatWasWrittenAndNoMore) {
  struct TCase {
    std::uint64_t reserved;
    std::string text;
  };
  // Room larger than the text, smaller than it, none at all, and room that stays unused. In the
  // first case 1 MiB is reserved for 6 bytes, and the file must end up 6 bytes long. The same path
  // serves each case, so later ones also replace an existing file.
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
  {
    TOutputFile output(In("never.txt"));
    output.Reserve(1 << 20);
    output.Stream() << "partial";
  }
  EXPECT_FALSE(fs::exists(In("never.txt")));
}

TEST_F(OutputFileTest, WithoutCommitTheOldFileStaysAndNothingIsLeft) {
  const std::string kept = In("kept.txt");
  std::ofstream(kept) << "old\n";
  {
    TOutputFile output(kept);
    // 3 MiB is far more than a usual stream buffer holds, so data has gone out to the file by the
    // time the output is dropped.
    output.Stream() << std::string(3 << 20, 'x');
  }
  EXPECT_EQ(Read(kept), "old\n");
  {
    TOutputFile output(In("never.txt"));
    output.Stream() << "partial";
  }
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
    // Pushes the text out of the stream's buffer, so the signal finds a partly written output and
    // not just pending memory.
    output.Stream().flush();
    // The signal ends the child here, before the destructor of the output can run, so the cleanup
    // cannot come from there. If the signal were swallowed, _exit would give a normal exit status
    // and the parent's WIFSIGNALED check would fail.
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
  // Whether the two signals overlap depends on timing, so the scene is repeated to give the race
  // many chances.
  for (int run = 0; run < 40; ++run) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // An ignored SIGINT is inherited through fork, for instance from a shell's background job.
      // The default is restored before the output is opened, so the signal can end the child.
      signal(SIGINT, SIG_DFL);
      TOutputFile output(path);
      output.Stream() << "partial";
      output.Stream().flush();
      std::vector<std::thread> busy;
      // With the main thread still alive, these threads give the second signal somewhere to be
      // delivered while the first one's handler runs.
      for (int t = 0; t < 4; ++t)
        busy.emplace_back([] {
          for (;;) std::this_thread::yield();
        });
      (void)write(ready[1], "r", 1);
      for (;;) pause();
    }
    // With the parent's write end closed, a child that dies before reporting makes the read below
    // return 0 and fail the test instead of blocking it forever.
    close(ready[1]);
    char byte = 0;
    // Blocks until the child has written its partial output and started its threads; a signal sent
    // earlier could arrive before there was anything to remove.
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    kill(child, SIGINT);
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << run;
    // No old file was put here and nothing was committed, so the folder must be empty, not hold
    // one entry as in the tests above.
    ASSERT_EQ(Entries(), 0u) << "run " << run << " left its temporary file";
  }
}

// SIGKILL (a batch system's timeout, the OOM killer) runs no handler: the output being written
// is an unnamed file, which goes with the process.
TEST_F(OutputFileTest, AKilledRunLeavesNothingBehind) {
  const std::string path = In("big.txt");
  std::ofstream(path) << "old\n";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TOutputFile output(path);
    // Reserves 8 MiB and then writes 2 MiB, so the kill comes while the output has both written
    // data and unused room.
    output.Reserve(8 << 20);
    output.Stream() << std::string(2 << 20, 'z');
    output.Stream().flush();
    (void)write(ready[1], "r", 1);
    for (;;) pause();
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(Read(path), "old\n");
  EXPECT_EQ(Entries(), 1u) << "a temporary file was left";
}

// An output named by a symbolic link writes the file the link leads to (through a chain of links,
// relative ones too, and to a file not there yet); the links stay links, and the temporary file
// lies beside the target, not beside the link.
TEST_F(OutputFileTest, ALinkWritesTheFileItPointsTo) {
  fs::create_directory(In("real"));
  fs::create_directory(In("links"));
  const struct {
    const char* name;
    std::string link, target;
    bool targetExists;
  } cases[] = {
      {"to an old file", In("links/old.txt"), In("real/old.txt"), true},
      {"to a file not there yet", In("links/new.txt"), In("real/new.txt"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.targetExists) std::ofstream(c.target) << "old\n";
    // The link text is relative to the folder of the link, not to the working directory:
    // links/old.txt leads to old.txt.first beside it, and that one to ../real/old.txt. Resolving
    // either step from elsewhere would miss the target.
    fs::create_symlink("../real/" + fs::path(c.target).filename().string(), c.link + ".first");
    fs::create_symlink(fs::path(c.link + ".first").filename(), c.link);
    {
      TOutputFile output(c.link);
      output.Stream() << "new\n";
      output.Commit();
    }
    EXPECT_TRUE(fs::is_symlink(c.link));
    EXPECT_TRUE(fs::is_symlink(c.link + ".first"));
    EXPECT_EQ(Read(c.target), "new\n");
  }
  // One target for each case in real and two links for each in links; a temporary file left in
  // either folder would raise its count.
  EXPECT_EQ(std::distance(fs::directory_iterator(In("real")), fs::directory_iterator()), 2);
  EXPECT_EQ(std::distance(fs::directory_iterator(In("links")), fs::directory_iterator()), 4);
}

// One handler undoes everything an ending signal must, in whichever order the named temporary
// file and the isolated run's processes were armed.
TEST_F(OutputFileTest, AnEndingSignalUndoesEverythingArmedInEitherOrder) {
  for (const bool fileFirst : {true, false}) {
    SCOPED_TRACE(fileFirst ? "file first" : "run first");
    const std::string temporary = Put(".x.txt.tmp", "partial");
    // Memory shared across fork: the child stores the process id of its own child here, which the
    // parent could not see in ordinary memory. The parent polls it, and a value other than zero
    // also tells it that everything is armed.
    auto* sleeper = static_cast<pid_t*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(sleeper, MAP_FAILED);
    *sleeper = 0;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGTERM, SIG_DFL);
      const pid_t group = fork();
      if (group == 0) {
        setpgid(0, 0);
        for (;;) pause();
      }
      // Both sides call setpgid because either may run first after the fork; this way the group
      // exists before it is armed, whichever does.
      setpgid(group, group);
      if (fileFirst) ArmTemporaryFileRemoval(temporary);
      ArmRunEnd(group);
      if (!fileFirst) ArmTemporaryFileRemoval(temporary);
      *sleeper = group;
      for (;;) pause();
    }
    while (*sleeper == 0) usleep(1000);
    const pid_t group = *sleeper;
    kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_FALSE(fs::exists(temporary)) << "the temporary file was left";
    bool ended = false;
    // The sleeper is the child's child, so the parent cannot wait for it and probes with signal 0
    // instead. A process that has ended still answers until it is reaped, hence up to 500 tries of
    // 10 ms, about 5 seconds.
    for (int wait = 0; wait < 500 && !ended; ++wait) {
      ended = kill(group, 0) != 0;
      if (!ended) usleep(10000);
    }
    EXPECT_TRUE(ended) << "the run's process outlived the program";
    // Keeps a failed test from leaving a process asleep forever.
    if (!ended) kill(group, SIGKILL);
    munmap(sleeper, 4096);
  }
}

TEST_F(OutputFileTest, FifoIsWrittenDirectly) {
  const std::string path = In("pipe");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO for writing normally blocks until someone opens it for reading, so the reader
  // has to run in its own thread before the output is opened.
  std::thread reader([&] { received = Read(path); });
  {
    TOutputFile output(path);
    output.Stream() << "through the pipe\n";
    output.Commit();
  }
  // The reader finishes once the writing end is closed at the end of the scope above; only after
  // the join may its string be read.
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
    // The early check and the opening of the output must refuse with the same words.
    EXPECT_EQ(MessageOf([&] { CheckWritable(row.Path); }), row.Message);
    EXPECT_EQ(MessageOf([&] { TOutputFile output(row.Path); }), row.Message);
  }
  std::ofstream(In("plain")) << "";
  // A plain file used as a folder gives a different reason from a missing folder.
  EXPECT_EQ(MessageOf([&] { CheckWritable(In("plain") + "/x"); }),
            "cannot write " + In("plain") + "/x: Not a directory");
  EXPECT_EQ(MessageOf([&] { CheckWritable("-"); }), "(no error)");
  EXPECT_EQ(MessageOf([&] { CheckWritable(In("new.json")); }), "(no error)");
}

// An output that is an input or another output, by any name (a link, "." in the path), is
// refused; an input read twice is not; standard output takes one document, standard input one
// reader.
TEST_F(OutputFileTest, FilesThatCollideAreRefused) {
  const std::string page = In("x.html");
  // Neither name exists on disk yet, so the clash has to be found from the paths, not by comparing
  // two existing files.
  const std::string sameByAnotherName = Folder_.string() + "/./x.html";
  std::ofstream(In("in.txt")) << "";
  fs::create_symlink(In("in.txt"), In("link.txt"));
  // The flag in each entry is true for a file that is written and false for one that is read.
  const struct {
    std::vector<TRunFile> files;
    std::string message;
  } cases[] = {
      {{{"--html", page, true}, {"--svg", sameByAnotherName, true}},
       "--html and --svg name the same file " + sameByAnotherName},
      {{{"--cases-file", In("link.txt"), false}, {"--junit", In("in.txt"), true}},
       "--junit names the input of --cases-file (" + In("in.txt") + "): it would be overwritten"},
      {{{"--json", "-", true}, {"--write", "-", true}}, "--json and --write both write to standard output"},
      {{{"--cases-file", "-", false}, {"--known-failures", "-", false}},
       "--cases-file and --known-failures both read standard input"},
      {{{"--cases-file", "-", false}, {"--json", "-", true}}, "(no error)"},
      {{{"PART", In("in.txt"), false}, {"PART", In("link.txt"), false}}, "(no error)"},
      {{{"--html", page, true}, {"--svg", In("x.svg"), true}, {"--json", "-", true}}, "(no error)"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageOf([&] { CheckDistinctFiles(c.files); }), c.message);
}

}  // namespace
