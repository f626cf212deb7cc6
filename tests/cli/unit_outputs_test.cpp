// The unit check's outputs as the tools that read them see them: TAP read by prove and by meson's
// TAP parser (natively, and under qemu with its known failures as TODO), JUnit times measured,
// the verdict line with known failures, and --fail-on-fixed.
#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

#include "unit_test_support.h"

namespace {

// A test script for prove: the program with its arguments, TAP on its standard output.
std::string TapScript(const TTemporaryFolder& folder, const std::vector<std::string>& command) {
  const std::string path = folder / "unit.t";
  std::ofstream script(path);
  script << "#!/bin/sh\nexec";
  for (const std::string& word : command) script << " '" << word << "'";
  script << "\n";
  script.close();
  chmod(path.c_str(), 0755);
  return path;
}

TEST(UnitTap, ProveReadsIt) {
  if (access("/usr/bin/prove", X_OK) != 0) GTEST_SKIP() << "prove is not installed";
  TTemporaryFolder folder;
  const std::string script = TapScript(folder, {ROUNDBENCH_UNIT, "--threads", "4", "--count", "100", "--tap"});
  const TProcessResult run = RunProcess("/usr/bin/prove", {"-v", script});
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("ok 444 - FBLD m80 extended single/truncate (control word 0x1C3F)"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Result: PASS"), std::string::npos) << run.out;
}

// Under qemu its kinds with the known-failures file are TODO points: prove passes the run and
// counts them; without the file, it fails.
TEST(UnitTap, KnownFailuresAreTodoUnderQemu) {
  if (access("/usr/bin/prove", X_OK) != 0 || access(QEMU_X86_64, X_OK) != 0) GTEST_SKIP() << "prove or qemu missing";
  const TProcessResult version = RunProcess(QEMU_X86_64, {"--version"});
  if (version.out.find("version 7.2.") == std::string::npos) GTEST_SKIP() << "the fixture is of qemu 7.2";
  TTemporaryFolder folder;
  const std::vector<std::string> base{QEMU_X86_64, ROUNDBENCH_UNIT, "--threads",   "4",        "--count",
                                      "100",       "--tap",         "--operation", "fistp-m16"};
  auto known = base;
  known.insert(known.end(), {"--known-failures", Fixture("qemu-7.2.known-failures")});
  const TProcessResult passing = RunProcess("/usr/bin/prove", {TapScript(folder, known)});
  EXPECT_EQ(passing.exitStatus, 0) << passing.out << passing.err;
  EXPECT_NE(passing.out.find("Result: PASS"), std::string::npos) << passing.out;
  const TProcessResult tap = RunProcess(QEMU_X86_64, {known.begin() + 1, known.end()});
  EXPECT_NE(tap.out.find("# TODO known failures: "), std::string::npos) << tap.out;
  const TProcessResult failing = RunProcess("/usr/bin/prove", {TapScript(folder, base)});
  EXPECT_NE(failing.exitStatus, 0) << failing.out;
  EXPECT_NE(failing.out.find("Result: FAIL"), std::string::npos) << failing.out;
}

// meson's own TAP parser: a project whose one test is the check in TAP, run by `meson test`.
TEST(UnitTap, MesonReadsIt) {
  if (access("/usr/bin/meson", X_OK) != 0) GTEST_SKIP() << "meson is not installed";
  TTemporaryFolder folder;
  fs::create_directory(folder / "project");
  std::ofstream(folder / "project/meson.build") << "project('unit-tap', [])\n"
                                                   "test('unit', find_program('"
                                                << ROUNDBENCH_UNIT
                                                << "'), args: ['--threads', '4', '--count', '50', '--tap'],\n"
                                                   "     protocol: 'tap')\n";
  const TProcessResult setup = RunProcess("/usr/bin/meson", {"setup", folder / "build", folder / "project"});
  ASSERT_EQ(setup.exitStatus, 0) << setup.out << setup.err;
  const TProcessResult test = RunProcess("/usr/bin/meson", {"test", "-C", folder / "build", "-v"});
  EXPECT_EQ(test.exitStatus, 0) << test.out << test.err;
  EXPECT_NE(test.out.find("444 subtests passed"), std::string::npos) << test.out;
}

// JUnit times are the probes' measured time: above zero for every control word (enough cases
// that each takes a few milliseconds).
TEST(UnitJUnit, TimesAreMeasured) {
  TTemporaryFolder folder;
  const std::string junit = folder / "unit.xml";
  const TProcessResult run = Cli({"unit", "--threads", "4", "--count", "100000", "--operation", "fistp-m64", "--width",
                                  "double", "--junit", junit});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::string xml = ReadFile(junit);
  std::size_t cases = 0;
  for (std::size_t at = xml.find("<testcase"); at != std::string::npos; at = xml.find("<testcase", at + 1)) {
    ++cases;
    const std::size_t time = xml.find("time=\"", at);
    ASSERT_NE(time, std::string::npos);
    EXPECT_GT(std::stod(xml.substr(time + 6)), 0.0) << xml.substr(at, 200);
  }
  EXPECT_EQ(cases, 12u);
}

// A run that shows only known kinds says so on its last line; a known failure that no longer
// occurs fails the run with --fail-on-fixed, and the TAP shows it as a failing point.
TEST(UnitKnownFailures, VerdictAndFailOnFixed) {
  TTemporaryFolder folder;
  std::ofstream(folder / "fistp-m16-double-nearest.txt")
      << "# operation FISTP m16\n# rounding nearest\n4008000000000000 0004 00\n";
  const std::string known = folder / "known";
  std::ofstream(known) << "FISTP m16 double value\n";
  const std::vector<std::string> base{
      "unit", "--threads", "4", "--cases-dir", folder.Dir().string(), "--known-failures", known};
  const TProcessResult shown = Cli(base);
  EXPECT_EQ(shown.exitStatus, 0) << shown.out << shown.err;
  EXPECT_TRUE(shown.out.ends_with("\nThe x87 unit conforms but for known failures.\n")) << shown.out;

  std::ofstream(known) << "FISTP m16 double value\nFISTP m16 double C1\n";
  const TProcessResult fixed = Cli(base);
  EXPECT_EQ(fixed.exitStatus, 0) << fixed.out;
  auto strict = base;
  strict.push_back("--fail-on-fixed");
  const TProcessResult failed = Cli(strict);
  EXPECT_EQ(failed.exitStatus, 3) << failed.out;
  EXPECT_TRUE(
      failed.out.ends_with("\nThe x87 unit conforms, but known failures listed no longer occur: the list is out of "
                           "date.\n"))
      << failed.out;
  strict.push_back("--tap");
  const TProcessResult tap = Cli(strict);
  EXPECT_EQ(tap.exitStatus, 3);
  EXPECT_NE(tap.out.find("not ok 4 - known failure of line 2 (FISTP m16 double C1) no longer occurs\n"),
            std::string::npos)
      << tap.out;
  EXPECT_NE(
      tap.out.find("not ok 1 - FISTP m16 double extended/nearest (control word 0x133F) # TODO known failures: value"),
      std::string::npos)
      << tap.out;
}

}  // namespace

namespace {

// Builds every reproducer of `dir` as x86-64 and (with `i386`) i386 with the compiler's defaults
// (position-independent on Debian), runs each build natively (exit 0: it agrees with this CPU)
// and under the emulator that found its kind (exit 1: it shows the difference).
void CheckReproducers(const TTemporaryFolder& folder, const std::string& dir,
                      const std::vector<std::string>& emulator64, const std::string& emulator32) {
  std::size_t programs = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    ASSERT_EQ(entry.path().extension(), ".S") << entry.path();
    ++programs;
    for (const bool i386 : {false, true}) {
      if (i386 && emulator32.empty()) continue;
      const std::string binary = folder / (i386 ? "repro32" : "repro64");
      std::vector<std::string> build{entry.path().string(), "-o", binary};
      if (i386) build.insert(build.begin(), "-m32");
      const TProcessResult cc = RunProcess("/usr/bin/cc", build);
      ASSERT_EQ(cc.exitStatus, 0) << entry.path() << ": " << cc.err;
      const TProcessResult native = RunProcess(binary, {});
      EXPECT_EQ(native.exitStatus, 0) << entry.path() << (i386 ? " -m32" : "") << ": " << native.out;
      std::vector<std::string> emulated = emulator64;
      std::string program = emulated.front();
      emulated.erase(emulated.begin());
      if (i386) {
        program = emulator32;
        emulated.clear();
      }
      emulated.push_back(binary);
      const TProcessResult run = RunProcess(program, emulated);
      EXPECT_EQ(run.exitStatus, 1) << entry.path() << (i386 ? " -m32" : "") << " under " << program << ": " << run.out;
      // A crash's program catches the signal itself (exit 1 from its handler, not the emulator's
      // own end); a stack-registers program shows the registers below the operand differ.
      const std::string name = entry.path().filename().string();
      if (name.ends_with("-crashed.S")) {
        EXPECT_NE(run.out.find("read: signal 4 ended the case"), std::string::npos) << name << ": " << run.out;
      }
      if (name.ends_with("-stack-registers.S")) {
        const auto below = [&](const char* title) {
          const std::size_t at = run.out.find(std::string(title) + ": registers below the operand");
          return at == std::string::npos ? std::string() : run.out.substr(at + 8, run.out.find('\n', at) - at - 8);
        };
        EXPECT_NE(below("read    "), "") << name << ": " << run.out;
        EXPECT_NE(below("read    "), below("hardware")) << name << ": " << run.out;
      }
    }
  }
  EXPECT_GT(programs, 10u);
}

}  // namespace

// --reproducers under qemu-user: a program per kind, each exiting 0 here and 1 under qemu, as
// x86-64 and as i386.
TEST(UnitReproducerPrograms, UnderQemu) {
  if (access(QEMU_X86_64, X_OK) != 0 || access(QEMU_I386, X_OK) != 0) GTEST_SKIP() << "qemu-user is not installed";
  TTemporaryFolder folder;
  const std::string dir = folder / "reproducers";
  const TProcessResult run = RunProcess(
      QEMU_X86_64, {ROUNDBENCH_UNIT, "--threads", "4", "--count", "50", "--operation", "fist-m16", "--operation",
                    "fistp-m64", "--operation", "frndint", "--operation", "fld", "--reproducers", dir});
  ASSERT_EQ(run.exitStatus, 3) << run.err;
  CheckReproducers(folder, dir, {QEMU_X86_64}, QEMU_I386);
}

// ... and under valgrind (x86-64), the crashes of FBSTP and the registers below the operand
// among them.
TEST(UnitReproducerPrograms, UnderValgrind) {
  if (access(VALGRIND_PROGRAM, X_OK) != 0) GTEST_SKIP() << "valgrind is not installed";
  TTemporaryFolder folder;
  const std::string dir = folder / "reproducers";
  const TProcessResult run = RunProcess(
      VALGRIND_PROGRAM, {"--tool=none", "-q", ROUNDBENCH_UNIT, "--threads", "4", "--count", "20", "--operation",
                         "fist-m16", "--operation", "fld", "--operation", "fbstp-m80", "--reproducers", dir});
  ASSERT_EQ(run.exitStatus, 3) << run.err;
  // Among them FBSTP's crashes (valgrind does not emulate it) and the sentinels' lost bits.
  for (const char* name : {"fbstp-m80-double-crashed.S", "fist-m16-double-stack-registers.S"})
    EXPECT_TRUE(fs::exists(fs::path(dir) / name)) << name;
  CheckReproducers(folder, dir, {VALGRIND_PROGRAM, "--tool=none", "-q"}, "");
}
