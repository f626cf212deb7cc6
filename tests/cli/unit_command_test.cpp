// roundbench-cli unit and roundbench-unit end to end: on this machine's x87 both builds of the
// static program (x86-64 and i386) and the command conform on every operation; under qemu-user
// and valgrind, whose x87 emulations differ from the hardware, the differences are reported by
// kind with exit status 3, and a known-failures file that lists them makes the run pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <unistd.h>

#include "unit_test_support.h"

namespace {

void ExpectConforms(const TProcessResult& run, std::size_t groups = 37) {
  ASSERT_EQ(run.exitStatus, 0) << run.out << run.err;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 1 + groups + 1) << run.out;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i)
    EXPECT_NE(lines[i].find(": conforms ("), std::string::npos) << lines[i];
  EXPECT_EQ(lines.back(), "The x87 unit conforms.");
}

TEST(CliUnit, TheCommandConformsHere) { ExpectConforms(Cli({"unit", "--threads", "4", "--count", "500"})); }

TEST(StaticUnit, BothBuildsConformHereWithoutSharedLibraries) {
  for (const char* program : {ROUNDBENCH_UNIT, ROUNDBENCH_UNIT_I386}) {
    ExpectConforms(RunProcess(program, {"--threads", "4", "--count", "500", "--seed", "3"}));
    const TProcessResult elf = RunProcess("/usr/bin/readelf", {"--program-headers", "--dynamic", program});
    ASSERT_EQ(elf.exitStatus, 0) << elf.err;
    EXPECT_EQ(elf.out.find("INTERP"), std::string::npos) << program << " asks for a dynamic loader";
    EXPECT_NE(elf.out.find("There is no dynamic section"), std::string::npos) << program;
  }
  const TProcessResult header = RunProcess("/usr/bin/readelf", {"--file-header", ROUNDBENCH_UNIT_I386});
  EXPECT_NE(header.out.find("Intel 80386"), std::string::npos) << header.out;
}

TEST(CliUnit, JsonAndJUnit) {
  TTemporaryFolder folder;
  const std::string junit = folder / "unit.xml";
  const TProcessResult run = Cli({"unit", "--threads", "4", "--count", "100", "--json", "--junit", junit});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const json report = ParseJson(run);
  EXPECT_EQ(report["command"], "unit");
  EXPECT_EQ(report["conforms"], true);
  EXPECT_EQ(report["groups"].size(), 37u);
  EXPECT_EQ(report["settings"]["count"], 100);
  const std::string xml = ReadFile(junit);
  std::size_t cases = 0;
  for (std::size_t at = xml.find("<testcase"); at != std::string::npos; at = xml.find("<testcase", at + 1)) ++cases;
  EXPECT_EQ(cases, 37u * 12);
  EXPECT_EQ(xml.find("<failure"), std::string::npos);
  EXPECT_EQ(RunProcess("/usr/bin/xmllint", {"--noout", junit}).exitStatus, 0);
}

// --write keeps this machine's results; --cases-dir holds the unit to them. A file changed by
// hand stands for hardware that differs: its kinds are reported with their file line, case-file
// line and reproducer, exit 3; listed as known failures, the run passes.
TEST(CliUnit, WriteThenHoldToTheCaseFiles) {
  TTemporaryFolder folder;
  const std::string dir = folder / "hardware";
  ASSERT_EQ(Cli({"unit", "--threads", "4", "--count", "50", "--operation", "fistp-m16", "--write", dir}).exitStatus, 0);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 3u * 4);
  const std::string path = dir + "/fistp-m16-double-nearest.txt";
  std::string text = ReadFile(path);
  ASSERT_TRUE(text.starts_with("# operation FISTP m16\n# rounding nearest\n")) << text.substr(0, 80);
  ExpectConforms(Cli({"unit", "--threads", "4", "--cases-dir", dir, "--operation", "fistp-m16"}),
                 3);  // the three widths

  // A file gone and the operations never written: named, not taken as checked.
  fs::remove(path);
  const TProcessResult partial = Cli({"unit", "--threads", "4", "--cases-dir", dir});
  EXPECT_EQ(partial.exitStatus, 0) << partial.err;
  EXPECT_NE(partial.out.find("\nFISTP m16 double nearest: not probed: no case file\n"), std::string::npos)
      << partial.out;
  EXPECT_NE(partial.out.find("\nFRNDINT extended: not probed: no case file\n"), std::string::npos) << partial.out;
  EXPECT_EQ(partial.out.find("FISTP m16 single: not probed"), std::string::npos) << partial.out;
}

TEST(CliUnit, DisagreementsByKindWithReproducers) {
  TTemporaryFolder folder;
  std::ofstream(folder / "fistp-m16-double-nearest.txt")
      << "# operation FISTP m16\n# rounding nearest\n40E3880000000000 0000 00\n4008000000000000 0003 00\n";
  const TProcessResult run = Cli({"unit", "--threads", "4", "--cases-dir", folder.Dir().string()});
  EXPECT_EQ(run.exitStatus, 3) << run.out << run.err;
  EXPECT_NE(run.out.find("FISTP m16 double: does not conform (2 cases): 2 kinds of disagreement"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("  value: 3 probes"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("first: fistp-m16-double-nearest.txt:3, Double 0x40E3880000000000"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("    case file:\n      # operation FISTP m16\n      # rounding nearest\n"
                         "      40E3880000000000 0000 00\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("        fistps  result"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("# observed: result 0x8000, IE DE PE C1 = 1 0 0 0"), std::string::npos) << run.out;
  EXPECT_TRUE(run.out.ends_with("The x87 unit does not conform: it does not do what the architecture defines.\n"));

  // JUnit: the three control words of the file's rounding failed, with the first disagreement.
  const std::string junit = folder / "unit.xml";
  EXPECT_EQ(Cli({"unit", "--threads", "4", "--cases-dir", folder.Dir().string(), "--junit", junit}).exitStatus, 3);
  std::string xml = ReadFile(junit);
  EXPECT_EQ(RunProcess("/usr/bin/xmllint", {"--noout", junit}).exitStatus, 0);
  const auto count = [&xml](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = xml.find(what); at != std::string::npos; at = xml.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<testcase"), 3u) << xml;
  EXPECT_EQ(count("<failure"), 3u) << xml;
  EXPECT_NE(xml.find("value, spurious-IE"), std::string::npos) << xml;

  const std::string known = folder / "known";
  std::ofstream(known)
      << "FISTP m16 double value\nfistp m16 * spurious-IE\nFRNDINT * C1  # a kind that does not occur\n";
  EXPECT_EQ(
      Cli({"unit", "--threads", "4", "--cases-dir", folder.Dir().string(), "--junit", junit, "--known-failures", known})
          .exitStatus,
      0);
  xml = ReadFile(junit);
  EXPECT_EQ(count("<failure"), 0u) << xml;
  EXPECT_EQ(count("<skipped"), 3u) << xml;
  const TProcessResult marked =
      Cli({"unit", "--threads", "4", "--cases-dir", folder.Dir().string(), "--known-failures", known, "--json"});
  EXPECT_EQ(marked.exitStatus, 0) << marked.out << marked.err;
  const json report = ParseJson(marked);
  EXPECT_EQ(report["conforms"], true);
  ASSERT_EQ(report["knownFailures"].size(), 3u);
  EXPECT_EQ(report["knownFailures"][0]["status"], "known");
  EXPECT_EQ(report["knownFailures"][1]["status"], "known");
  EXPECT_EQ(report["knownFailures"][2]["status"], "not checked");
}

TEST(CliUnit, UnusableArguments) {
  TTemporaryFolder folder;
  std::ofstream(folder / "bad-known") << "FISTP m16 double\n";
  fs::create_directory(folder / "head-only");
  std::ofstream(folder / "head-only/fistp-m16-double-nearest.txt") << "# operation FISTP m16\n# rounding nearest\n";
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"unit", "--shard", "0/3"}, "--shard"},
      {{"unit", "--shard", "4/3"}, "--shard"},
      {{"unit", "--shard", "1/18446744073709551616"}, "--shard"},
      {{"unit", "--count", "-1"}, "'-1' is not a whole number"},
      {{"unit", "--operation", "fistq-m16"}, "unknown operation 'fistq-m16'"},
      {{"unit", "--width", "quad"}, "--width"},
      {{"unit", "--known-failures", folder / "missing"},
       "cannot open the known-failures file " + folder / "missing" + ": No such file or directory"},
      {{"unit", "--known-failures", folder.Dir().string()}, "is not a regular file"},
      {{"unit", "--known-failures", "/dev/zero"}, "the known-failures file /dev/zero is not a regular file"},
      {{"unit", "--cases-dir", folder / "head-only"}, "fistp-m16-double-nearest.txt: no cases (only the head lines)"},
      {{"unit", "--known-failures", folder / "bad-known"}, "bad-known:1: expected 'OPERATION WIDTH KIND'"},
      {{"unit", "--cases-dir", folder / "missing"}, "not a folder of case files"},
      {{"unit", "--write", folder / "w", "--cases-dir", folder.Dir().string()}, "excludes"},
      {{"unit", "--junit", "/nonexistent/folder/unit.xml", "--count", "0"}, "/nonexistent/folder/unit.xml"},
  };
  for (const auto& c : cases) {
    const TProcessResult run = Cli(c.arguments);
    EXPECT_EQ(run.exitStatus, 2) << c.arguments.back() << ": " << run.out;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << c.arguments.back();
  }
}

// qemu-user's x87: the kinds it shows are exactly the fixture's, for both builds.
void CheckUnderQemu(const char* qemu, const char* program) {
  if (access(qemu, X_OK) != 0) GTEST_SKIP() << qemu << " is not installed";
  const TProcessResult version = RunProcess(qemu, {"--version"});
  if (version.out.find("version 7.2.") == std::string::npos)
    GTEST_SKIP() << "the fixture is of qemu 7.2: " << version.out;
  const TProcessResult run = RunProcess(qemu, {program, "--threads", "4", "--count", "300", "--seed", "1", "--json"});
  EXPECT_EQ(run.exitStatus, 3) << run.err;
  EXPECT_EQ(KindLines(ParseJson(run)), FixtureLines("qemu-7.2.known-failures"));
  const TProcessResult known = RunProcess(qemu, {program, "--threads", "4", "--count", "300", "--seed", "1",
                                                 "--known-failures", Fixture("qemu-7.2.known-failures")});
  EXPECT_EQ(known.exitStatus, 0) << known.out << known.err;
  EXPECT_EQ(known.out.find(": fixed"), std::string::npos) << known.out;
  EXPECT_TRUE(known.out.ends_with("The x87 unit conforms but for known failures.\n")) << known.out;
}

// The random cases go through the batch probes: alone, they find what qemu gets wrong too, each
// first case a random one. Its missing DE on FLD m64 of a subnormal and its rounding of FLD m64
// by the precision control are reported once, against the load, not under every store of Double
// operands: the store is judged on what the load gave it.
TEST(StaticUnitUnderQemu, RandomCasesAloneFindItsKinds) {
  if (access(QEMU_X86_64, X_OK) != 0) GTEST_SKIP() << "qemu-x86_64 is not installed";
  const TProcessResult run =
      RunProcess(QEMU_X86_64, {ROUNDBENCH_UNIT, "--threads", "4", "--no-edges", "--count", "2000", "--operation",
                               "fistp-m64", "--operation", "fld", "--width", "double", "--json"});
  EXPECT_EQ(run.exitStatus, 3) << run.err;
  const json report = ParseJson(run);
  ASSERT_EQ(report["groups"].size(), 2u);
  const auto kindsOf = [](const json& group, std::initializer_list<const char*> random) {
    std::set<std::string> kinds;
    for (const json& kind : group["kinds"]) {
      kinds.insert(kind["kind"].get<std::string>());
      for (const char* name : random)
        if (kind["kind"] == name) {
          EXPECT_TRUE(kind["first"]["source"].get<std::string>().starts_with("random case ")) << kind;
        }
    }
    return kinds;
  };
  const std::set<std::string> store = kindsOf(report["groups"][0], {"C1"});
  const std::set<std::string> load = kindsOf(report["groups"][1], {"missing-DE", "precision-control"});
  EXPECT_EQ(report["groups"][0]["operation"], "FISTP m64");
  EXPECT_TRUE(store.contains("C1"));
  for (const char* load : {"missing-DE", "precision-control"}) EXPECT_FALSE(store.contains(load)) << load;
  EXPECT_EQ(report["groups"][1]["operation"], "FLD");
  for (const char* expected : {"missing-DE", "precision-control"}) EXPECT_TRUE(load.contains(expected)) << expected;
}

TEST(StaticUnitUnderQemu, X86_64) { CheckUnderQemu(QEMU_X86_64, ROUNDBENCH_UNIT); }
TEST(StaticUnitUnderQemu, I386) { CheckUnderQemu(QEMU_I386, ROUNDBENCH_UNIT_I386); }

}  // namespace

// Guests of older generations (qemu-i386's CPU models): CPUID decides what is probed. Without
// SSE3 (pentium3) the FISTTP groups are not probed; without SSE (pentium2) MXCSR is not either;
// the rest runs and is reported, never a SIGILL.
TEST(StaticUnitUnderQemu, OlderCpusGetAReport) {
  if (access(QEMU_I386, X_OK) != 0) GTEST_SKIP() << "qemu-i386 is not installed";
  for (const char* model : {"pentium2", "pentium3"}) {
    const TProcessResult run =
        RunProcess(QEMU_I386, {"-cpu", model, ROUNDBENCH_UNIT_I386, "--threads", "4", "--count", "50", "--json"});
    ASSERT_EQ(run.exitStatus, 3) << model << ": " << run.err;  // qemu's own x87 departures
    const json report = ParseJson(run);
    EXPECT_EQ(report["cpu"]["sse"], std::string(model) == "pentium3") << model;
    EXPECT_EQ(report["cpu"]["sse3"], false) << model;
    EXPECT_EQ(report["notProbed"].size(), std::string(model) == "pentium2" ? 1u : 0u) << report["notProbed"];
    ASSERT_EQ(report["groups"].size(), 37u) << model;
    for (const json& group : report["groups"]) {
      const bool fisttp = group["operation"].get<std::string>().starts_with("FISTTP");
      EXPECT_EQ(group["notProbed"], fisttp ? json("the CPU has no SSE3") : json(nullptr)) << group["operation"];
      EXPECT_EQ(group["probes"].get<std::uint64_t>() == 0, fisttp) << group["operation"];
    }
  }
  const TProcessResult text =
      RunProcess(QEMU_I386, {"-cpu", "pentium2", ROUNDBENCH_UNIT_I386, "--threads", "4", "--count", "0"});
  EXPECT_NE(text.out.find("\nMXCSR: not probed: the CPU has no SSE\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\nFISTTP m64 extended: not probed: the CPU has no SSE3\n"), std::string::npos) << text.out;
}

// What the report calls observed is read from the unit: under qemu an unmasked FRNDINT that this
// CPU does not perform (of a signalling NaN, or of a denormal with DE unmasked) overwrites ST(0),
// where this CPU leaves it; the report shows qemu's value beside the expected one.
TEST(StaticUnitUnderQemu, ObservedValuesAreReadFromTheUnit) {
  if (access(QEMU_X86_64, X_OK) != 0) GTEST_SKIP() << "qemu-x86_64 is not installed";
  const TProcessResult run = RunProcess(QEMU_X86_64, {ROUNDBENCH_UNIT, "--threads", "4", "--count", "0", "--operation",
                                                      "frndint", "--width", "extended", "--json"});
  EXPECT_EQ(run.exitStatus, 3) << run.err;
  const json report = ParseJson(run);
  ASSERT_EQ(report["groups"].size(), 1u);
  bool seen = false;
  for (const json& kind : report["groups"][0]["kinds"]) {
    if (kind["kind"] != "unmasked-register") continue;
    seen = true;
    const json& first = kind["first"];
    EXPECT_TRUE(first["source"] == "invalid operation unmasked" ||
                first["source"] == "denormal-operand exception unmasked")
        << first;  // FRNDINT not performed: a signalling NaN, or a denormal with DE unmasked
    EXPECT_EQ(first["expected"]["result"], first["operand"]) << first;  // ST(0) left as loaded
    EXPECT_NE(first["observed"]["result"], first["expected"]["result"]) << first;
  }
  EXPECT_TRUE(seen) << run.out;
}
