// The unit check on this machine's x87 unit: the models against the CPU on every operation and
// width under all twelve control words (edge cases and a random sample), the precision control
// shown to play no part, a unit that disagrees caught by kind (through a case file with wrong
// results), and the case files, known failures and reproducers it reads and writes.
#include "harness/unit/unit_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <sys/wait.h>

#include "core/control_word.h"
#include "core/errors.h"
#include "harness/cases/random_cases.h"
#include "harness/unit/unit_case_file.h"
#include "harness/unit/unit_case_folder.h"
#include "harness/unit/unit_cases.h"
#include "harness/unit/unit_judging.h"
#include "harness/unit/unit_report.h"
#include "harness/unit/unit_reproducer.h"
#include "harness/unit/unit_reproducer_program.h"
#include "harness/unit/x87_probe.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// A few threads: the timing tests that run beside these must keep their cores.
constexpr unsigned TestThreads = 4;

using TTemporaryFolder = TScratchFolder;

// The groups of a whole run: every operation at every width, FILD and FBLD at one.
std::size_t GroupCount() {
  std::size_t groups = 0;
  for (TX87Operation operation : AllX87Operations)
    for (TSweepWidth width : AllWidths) groups += UnitGroupHas(operation, width);
  return groups;
}

std::string KindsOf(const TUnitGroup& group) {
  std::string kinds;
  for (const TUnitKindResult& k : group.kinds)
    kinds += std::string(kinds.empty() ? "" : " ") + std::string(UnitKindName(k.kind));
  return kinds;
}

// The models are this CPU's x87: every operation and width conforms on the edge cases and a
// random sample, every pass included (twelve control words, stale flags, unmasked invalid).
TEST(UnitCheckOnThisCpu, ConformsOnEveryOperationAndWidth) {
  TUnitSettings settings;
  settings.threads = TestThreads;
  settings.count = 3000;
  settings.seed = 20261224;
  const TUnitReport report = RunUnitCheck(settings);
  ASSERT_EQ(report.groups.size(), GroupCount());
  for (const TUnitGroup& group : report.groups) {
    const std::string name =
        std::string(X87OperationName(group.operation)) + " " + std::string(RoundWidthName(group.width));
    EXPECT_TRUE(group.kinds.empty()) << name << ": " << KindsOf(group)
                                     << "; first: " << (group.kinds.empty() ? "" : group.kinds[0].first.detail);
    EXPECT_EQ(group.cases, UnitEdgeCases(group.operation, group.width).size() + settings.count) << name;
    // Each case under 4 roundings x (3 precisions + the stale-flags pass), and the unmasked cases.
    EXPECT_GE(group.probes, group.cases * 16) << name;
    for (const TUnitControlResult& control : group.controls) EXPECT_GT(control.probes, 0u) << name;
  }
  EXPECT_TRUE(report.Conforms());
}

// On a CPU without SSE the probes leave MXCSR alone and the rest is judged as ever: this CPU,
// taken for one without SSE and SSE3, conforms on what is probed, FISTTP not probed.
TEST(UnitCheckOnThisCpu, ConformsTakenForACpuWithoutSse) {
  TUnitSettings settings;
  settings.threads = TestThreads;
  settings.count = 1000;
  settings.cpu = TUnitCpu{};
  const TUnitReport report = RunUnitCheck(settings);
  ASSERT_EQ(report.notProbed.size(), 1u);
  EXPECT_EQ(report.notProbed[0].part, "MXCSR");
  for (const TUnitGroup& group : report.groups) {
    const std::string name =
        std::string(X87OperationName(group.operation)) + " " + std::string(RoundWidthName(group.width));
    EXPECT_TRUE(group.kinds.empty()) << name << ": " << KindsOf(group);
    EXPECT_EQ(group.notProbed.empty(), !Truncates(group.operation)) << name;
    EXPECT_EQ(group.probes == 0, Truncates(group.operation)) << name;
  }
  EXPECT_TRUE(report.Conforms());
}

// On such a CPU a known failure of what was not probed (FISTTP, MXCSR) is "not checked", never
// "fixed": with --fail-on-fixed only the line of a probed part that no longer occurs fails the run.
TEST(UnitKnownFailures, NotProbedPartsAreNotFixed) {
  TUnitSettings settings;
  settings.threads = TestThreads;
  settings.cpu = TUnitCpu{};
  settings.failOnFixed = true;
  settings.operations = {TX87Operation::Fist16, TX87Operation::Fisttp64};
  const TUnitReport report = RunUnitCheck(settings);
  TUnitReport unprobed = report;
  ApplyKnownFailures(unprobed, ReadKnownFailures("FISTTP m64 double value\n* * MXCSR\n", "known.txt"));
  ASSERT_EQ(unprobed.knownFailures.size(), 2u);
  for (const TKnownFailure& line : unprobed.knownFailures) EXPECT_FALSE(line.checked || line.occurred) << line.line;
  EXPECT_TRUE(unprobed.Conforms());
  TUnitReport probed = report;
  ApplyKnownFailures(probed, ReadKnownFailures("FIST m16 double C1\n* * MXCSR\n", "known.txt"));
  EXPECT_TRUE(probed.knownFailures[0].checked);
  EXPECT_FALSE(probed.knownFailures[1].checked);
  EXPECT_FALSE(probed.Conforms());
}

// Each work item runs in a process of its own: a group whose probes crash (SIGILL) or hang is
// reported with the kind crashed or hung, and every other group is still checked.
TEST(UnitCheckIsolation, ACrashOrAHangLosesOneGroup) {
  for (const bool hangs : {false, true}) {
    TUnitSettings settings;
    settings.threads = TestThreads;
    settings.count = 100;
    settings.hangSeconds = 2;
    settings.injectedFault = TUnitSettings::TInjectedFault{TX87Operation::Fistp16, TSweepWidth::Double, hangs};
    const TUnitReport report = RunUnitCheck(settings);
    ASSERT_EQ(report.groups.size(), GroupCount());
    for (const TUnitGroup& group : report.groups) {
      const bool faulty = group.operation == TX87Operation::Fistp16 && group.width == TSweepWidth::Double;
      if (!faulty) {
        EXPECT_TRUE(group.kinds.empty()) << KindsOf(group);
        continue;
      }
      ASSERT_EQ(group.kinds.size(), 1u) << KindsOf(group);
      EXPECT_EQ(group.kinds[0].kind, hangs ? TUnitKind::Hung : TUnitKind::Crashed);
      EXPECT_EQ(group.kinds[0].count, 5u);  // four roundings and the group's passes
      const std::string& detail = group.kinds[0].first.detail;
      EXPECT_TRUE(hangs ? detail == "hung (no result after 2 s)" : detail.starts_with("crashed (SIGILL at 0x"))
          << detail;
      for (const TUnitControlResult& control : group.controls) EXPECT_NE(control.kinds, 0u);
    }
    EXPECT_FALSE(report.Conforms());
  }
}

// A load that rounds by the precision control (injected: FLD of the width gives its operand
// rounded to the precision's bits, as qemu-user 7.2's FLD m64 does) is reported once, under the
// load's group (its value differs under precision single or double, not extended); the stores and
// FRNDINT of that width are judged on what the load gave them and conform. Edge cases and random
// ones (the batch probes) alike.
TEST(UnitCheckLoadGroup, ALoadFaultIsTheLoadsAlone) {
  for (const TSweepWidth width : {TSweepWidth::Double, TSweepWidth::Extended}) {
    TUnitSettings settings;
    settings.threads = TestThreads;
    settings.count = 300;
    settings.widths = {width};
    settings.injectedRoundingLoad = width;
    const TUnitReport report = RunUnitCheck(settings);
    ASSERT_FALSE(report.groups.empty());
    for (const TUnitGroup& group : report.groups) {
      const std::string name =
          std::string(X87OperationName(group.operation)) + " " + std::string(RoundWidthName(group.width));
      if (group.operation != TX87Operation::Fld) {
        EXPECT_TRUE(group.kinds.empty()) << name << ": " << KindsOf(group)
                                         << "; first: " << (group.kinds.empty() ? "" : group.kinds[0].first.detail);
        continue;
      }
      ASSERT_EQ(KindsOf(group), "precision-control") << name;
      const TUnitCase& first = group.kinds[0].first;
      EXPECT_NE(first.controlWord & 0x0300, 0x0300) << name;  // not under precision extended
      EXPECT_EQ(first.detail, "agrees under precision extended, not here") << name;
      EXPECT_FALSE(SameBits(first.observed.value, first.expected.value)) << name;
    }
  }
}

// The precision control plays no part: under precision single and double every probe leaves
// exactly the bytes it leaves under precision extended (the stored integer, the status word and
// the whole register state), for every operation, width, rounding and edge case.
TEST(UnitCheckOnThisCpu, PrecisionControlChangesNothing) {
  for (TX87Operation operation : AllX87Operations)
    for (TSweepWidth width : AllWidths) {
      std::vector<TCaseOperand> cases = UnitEdgeCases(operation, width);
      for (std::uint64_t i = 0; i < 500; ++i) cases.push_back(RandomCase(width, 99, i));
      for (unsigned rounding = 0; rounding < 4; ++rounding)
        for (const TCaseOperand& operand : cases) {
          TX87Probe probes[3]{};
          const unsigned precisions[3] = {pcExtended, pcDouble, pcSingle};
          for (int p = 0; p < 3; ++p) {
            probes[p].controlWord = UnitControlWord(precisions[p], rounding);
            probes[p].mxcsr = UnitMxcsr(rounding, 0);
            std::memcpy(probes[p].operand, &operand.bits, 8);
            std::memcpy(probes[p].operand + 8, &operand.signExponent, 2);
            ProbeFunction(width, operation)(&probes[p]);
          }
          for (int p = 1; p < 3; ++p) {
            ASSERT_EQ(std::memcmp(probes[p].destination, probes[0].destination, sizeof probes[0].destination), 0);
            ASSERT_EQ(probes[p].statusWord, probes[0].statusWord);
            // The saved status word, the tag word and the registers (the instruction and data
            // pointers between them name the probe's own block).
            ASSERT_EQ(std::memcmp(probes[p].state + 4, probes[0].state + 4, 6), 0);
            ASSERT_EQ(std::memcmp(probes[p].state + 28, probes[0].state + 28, 80), 0)
                << X87OperationName(operation) << " " << RoundWidthName(width) << " rounding " << rounding
                << " operand " << std::hex << operand.signExponent << ":" << operand.bits;
          }
        }
    }
}

// The cases where the range of a narrow store is decided under each rounding are there.
TEST(UnitCases, NarrowStoresGetTheirRangeEdges) {
  const auto has = [](const std::vector<TCaseOperand>& cases, double value) {
    return std::ranges::find(cases, TCaseOperand{std::bit_cast<std::uint64_t>(value), 0}) != cases.end();
  };
  const std::vector<TCaseOperand> m16 = UnitEdgeCases(TX87Operation::Fistp16, TSweepWidth::Double);
  for (double v : {32767.0, 32767.5, 32768.0, 32768.5, 32769.0, -32767.5, -32768.5, -32769.0})
    EXPECT_TRUE(has(m16, v)) << v;
  EXPECT_TRUE(has(m16, std::nextafter(32767.5, 0.0)));
  EXPECT_TRUE(has(m16, std::nextafter(-32768.5, -1e9)));
  const std::vector<TCaseOperand> m32 = UnitEdgeCases(TX87Operation::Fist32, TSweepWidth::Double);
  for (double v : {2147483647.0, 2147483647.5, 2147483648.5, -2147483648.5, -2147483649.0})
    EXPECT_TRUE(has(m32, v)) << v;
  // Single cannot hold 2^31 - 0.5: the values on either side of it are there.
  const std::vector<TCaseOperand> single = UnitEdgeCases(TX87Operation::Fisttp32, TSweepWidth::Single);
  const auto hasSingle = [&](float value) {
    return std::ranges::find(single, TCaseOperand{std::bit_cast<std::uint32_t>(value), 0}) != single.end();
  };
  EXPECT_TRUE(hasSingle(std::nextafter(2147483648.0f, 0.0f)));
  EXPECT_TRUE(hasSingle(2147483648.0f));
}

// A unit that does not do what the models say is caught by kind: a case file holding wrong
// results stands for it, as a unit would be held to a run on other hardware.
TEST(UnitCheckDisagreements, SortedByKindWithFirstCaseAndControlWord) {
  TTemporaryFolder folder;
  {
    std::ofstream file(folder.Dir() / "fistp-m16-double-nearest.txt");
    file << "# operation FISTP m16\n# rounding nearest\n"
         << "40E3880000000000 0000 00\n"   // 40000: stored 0 with no flag, it says
         << "4004000000000000 0002 41\n"   // 2.5: rounded up, it says
         << "4008000000000000 0003 00\n";  // 3: right
  }
  TUnitSettings settings;
  settings.threads = TestThreads;
  settings.casesDir = folder.Dir();
  const TUnitReport report = RunUnitCheck(settings);
  ASSERT_EQ(report.groups.size(), 1u);
  const TUnitGroup& group = report.groups[0];
  EXPECT_EQ(group.operation, TX87Operation::Fistp16);
  EXPECT_EQ(group.width, TSweepWidth::Double);
  EXPECT_EQ(group.cases, 3u);
  EXPECT_EQ(KindsOf(group), "value spurious-IE C1");
  for (const TUnitKindResult& k : group.kinds) {
    EXPECT_EQ(k.count, 3u) << UnitKindName(k.kind);  // under each of the three precisions
    EXPECT_FALSE(k.known);
  }
  const TUnitCase& first = group.kinds[0].first;
  EXPECT_EQ(first.source, "fistp-m16-double-nearest.txt:3");
  EXPECT_EQ(first.observed.stored, -32768);
  EXPECT_EQ(first.observed.flags, X87Invalid);
  EXPECT_EQ(first.controlWord, UnitControlWord(pcExtended, rmNearest));
  EXPECT_EQ(group.kinds[2].first.source, "fistp-m16-double-nearest.txt:4");
  EXPECT_FALSE(report.Conforms());
  // Known failures: listed kinds are known, a listed one that did not occur is fixed.
  TUnitReport marked = report;
  ApplyKnownFailures(marked, ReadKnownFailures("FISTP m16 double value\n* * spurious-IE # any\nfistp m16 * C1\n"
                                               "FRNDINT extended stack-top\n",
                                               "known.txt"));
  EXPECT_TRUE(marked.Conforms());
  ASSERT_EQ(marked.knownFailures.size(), 4u);
  EXPECT_TRUE(marked.knownFailures[0].occurred && marked.knownFailures[1].occurred && marked.knownFailures[2].occurred);
  EXPECT_FALSE(marked.knownFailures[3].occurred);
  TUnitReport partly = report;
  ApplyKnownFailures(partly, ReadKnownFailures("* * C1\n", "known.txt"));
  EXPECT_FALSE(partly.Conforms());
}

TEST(UnitKnownFailures, MalformedLinesNamed) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"FISTP m16 double\n", "known.txt:1: expected 'OPERATION WIDTH KIND'"},
      {"\n# nothing\nFISTQ m16 double value\n", "known.txt:3: expected 'OPERATION WIDTH KIND'"},
      {"FRNDINT quad value\n", "known.txt:1: unknown width 'quad'"},
      {"* * wrong-thing\n", "known.txt:1: unknown kind 'wrong-thing'"},
      {"FISTP m16 double value extra\n", "known.txt:1: expected"},
  };
  for (const auto& c : cases) {
    try {
      ReadKnownFailures(c.text, "known.txt");
      ADD_FAILURE() << c.text;
    } catch (const TWorkbenchError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(c.message)) << error.what();
    }
  }
}

// --write's files read back as the same cases and results, and a run held to them conforms.
TEST(UnitCaseFiles, WrittenFilesReadBackAndConform) {
  TTemporaryFolder folder;
  TUnitSettings settings;
  settings.threads = TestThreads;
  settings.count = 200;
  settings.writeDir = folder.Dir();
  settings.operations = {TX87Operation::Fist16, TX87Operation::Frndint};
  ASSERT_TRUE(RunUnitCheck(settings).Conforms());
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder.Dir())) {
    ++files;
    std::ifstream in(entry.path());
    const TUnitCaseFile file = ReadUnitCaseFile(in, entry.path().string());
    EXPECT_TRUE(file.operation == TX87Operation::Fist16 || file.operation == TX87Operation::Frndint);
    EXPECT_EQ(entry.path().filename().string(),
              UnitCaseFileName(file.operation, file.cases.at(0).width, file.rounding));
  }
  EXPECT_EQ(files, 2u * 3 * 4);
  std::ifstream in(folder.Dir() / "frndint-extended-up.txt");
  const TUnitCaseFile frndint = ReadUnitCaseFile(in, "frndint-extended-up.txt");
  EXPECT_EQ(frndint.rounding, rmUp);
  EXPECT_EQ(frndint.cases.size(), UnitEdgeCases(TX87Operation::Frndint, TSweepWidth::Extended).size() + 200);
  for (const TUnitFileCase& c : frndint.cases) {
    const TX87Outcome model =
        ModelX87Operation(TX87Operation::Frndint, ModelLoad(TX87Operation::Frndint, c.width, c.operand), rmUp);
    ASSERT_EQ(c.outcome.value.significand, model.value.significand) << c.line;
    ASSERT_EQ(c.outcome.value.signExponent, model.value.signExponent) << c.line;
    ASSERT_EQ(c.outcome.flags, model.flags) << c.line;
  }
  TUnitSettings held;
  held.threads = TestThreads;
  held.casesDir = folder.Dir();
  const TUnitReport report = RunUnitCheck(held);
  EXPECT_EQ(report.groups.size(), 2u * 3);
  EXPECT_TRUE(report.Conforms());
}

TEST(UnitCaseFiles, MalformedFilesNamedByLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "f: the file is empty"},
      {"# rounding nearest\n", "f:1: the line must be '# operation"},
      {"# operation FISTQ m16\n# rounding nearest\n", "f:1: unknown operation 'FISTQ m16'"},
      {"# operation FIST m16\n# rounding sideways\n", "f:2: unknown rounding 'sideways'"},
      {"# operation FIST m16\n# rounding up\n\n4004000000000000 0002\n", "f:4: expected three fields"},
      {"# operation FIST m16\n# rounding up\n4004000000000000 00000002 01\n", "f:3: the result '00000002' must have 4"},
      {"# operation FRNDINT\n# rounding up\n40040000 0002 01\n", "f:3: the result '0002' must be an Extended"},
      {"# operation FIST m32\n# rounding up\n4004000 00000002 01\n", "f:3: the operand '4004000' must have"},
      {"# operation FIST m32\n# rounding up\n40040000 00000002 02\n", "f:3: the flags '02' must be"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    try {
      ReadUnitCaseFile(in, "f");
      ADD_FAILURE() << c.text;
    } catch (const TWorkbenchError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(c.message)) << error.what();
    }
  }
  std::istringstream good(
      "# operation FISTP m16\n# rounding truncate\n40DFFFE000000000 7FFF 01\nC0E0001000000000 8000 11\n");
  const TUnitCaseFile file = ReadUnitCaseFile(good, "f");
  ASSERT_EQ(file.cases.size(), 2u);
  EXPECT_EQ(file.cases[1].outcome.stored, -32768);  // sign-extended from 16 bits
  EXPECT_EQ(file.cases[1].outcome.flags, X87Invalid | X87Inexact);
}

// Every reproducer is GNU assembly that `as` takes, for every operation, width and pass, and its
// case line reads back as the case.
TEST(UnitReproducers, AssembleAndReadBack) {
  if (std::system("as --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no GNU as";
  TTemporaryFolder folder;
  for (TX87Operation operation : AllX87Operations)
    for (TSweepWidth width : AllWidths)
      for (TUnitKind kind :
           {TUnitKind::Value, TUnitKind::StackTags, TUnitKind::StaleFlags, TUnitKind::UnmaskedSignal}) {
        TUnitCase c;
        c.operation = operation;
        c.width = width;
        c.operand = width == TSweepWidth::Extended ? TCaseOperand{0xC000000000000000, 0x400D}
                                                   : TCaseOperand{0x40E3880000000000, 0};
        if (width == TSweepWidth::Single) c.operand = {0x471C4000, 0};
        c.controlWord = UnitControlWord(pcDouble, rmUp, kind == TUnitKind::UnmaskedSignal);
        c.mxcsr = UnitMxcsr(rmUp, 1);
        c.staleFlags = kind == TUnitKind::StaleFlags ? 0x3F : 0;
        c.source = "edge case 1";
        c.expected = ModelX87Operation(operation, ModelLoad(operation, width, c.operand), rmUp);
        c.observed = c.expected;
        const fs::path source = folder.Dir() / "reproducer.s";
        std::ofstream(source) << UnitReproducerAssembly(c, kind);
        const std::string command = "as --64 -o " + (folder.Dir() / "reproducer.o").string() + " " + source.string();
        ASSERT_EQ(std::system(command.c_str()), 0) << UnitReproducerAssembly(c, kind);
        std::istringstream file(UnitReproducerHeader(c) + "\n" + UnitReproducerLine(c) + "\n");
        const TUnitCaseFile read = ReadUnitCaseFile(file, "reproducer");
        ASSERT_EQ(read.cases.size(), 1u);
        EXPECT_EQ(read.operation, operation);
        EXPECT_EQ(read.rounding, rmUp);
        EXPECT_EQ(read.cases[0].operand, c.operand);
        EXPECT_EQ(read.cases[0].outcome.flags, c.expected.flags);
      }
}

}  // namespace

namespace {

// Builds the program with the compiler's defaults (position-independent here) and with -m32 and
// runs both; the exit statuses (-1 where it did not build).
std::vector<int> BuildAndRun(const fs::path& source, const fs::path& folder) {
  std::vector<int> statuses;
  for (const char* flags : {"", "-m32 "}) {
    const fs::path binary = folder / "repro";
    const std::string build = std::string("cc ") + flags + source.string() + " -o " + binary.string() + " 2>&1";
    if (std::system(build.c_str()) != 0) {
      statuses.push_back(-1);
      continue;
    }
    const int status = std::system((binary.string() + " > /dev/null").c_str());
    statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  return statuses;
}

}  // namespace

// Every kind has a self-checking program, the crash and the hang of a group too (injected here,
// each run with one ordinary case of the group), memory (the bytes around the result) and
// stack-registers (the registers below the operand): each builds as x86-64 and i386 and agrees
// with this CPU (exit 0).
TEST(UnitReproducerPrograms, EveryKindAgreesHere) {
  if (std::system("cc --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no C compiler";
  TTemporaryFolder folder;
  for (const bool hangs : {false, true}) {
    TUnitSettings settings;
    settings.threads = TestThreads;
    settings.hangSeconds = 2;
    settings.operations = {TX87Operation::Fbstp, TX87Operation::Fistp16};
    settings.widths = {TSweepWidth::Double};
    settings.injectedFault = TUnitSettings::TInjectedFault{TX87Operation::Fbstp, TSweepWidth::Double, hangs};
    const std::string dir = (folder.Dir() / (hangs ? "hung" : "crashed")).string();
    const std::vector<std::string> names = WriteUnitReproducers(RunUnitCheck(settings), dir);
    const std::string name = hangs ? "fbstp-m80-double-hung.S" : "fbstp-m80-double-crashed.S";
    ASSERT_EQ(names, std::vector<std::string>{name});
    std::ifstream in(fs::path(dir) / name);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find(hangs ? "did not end: hung (no result after 2 s)" : "crashed: crashed (SIGILL at 0x"),
              std::string::npos)
        << text;
    EXPECT_EQ(BuildAndRun(fs::path(dir) / name, folder.Dir()), (std::vector<int>{0, 0})) << text;
  }
  const struct {
    TX87Operation operation;
    TSweepWidth width;
    TCaseOperand operand;
  } cases[] = {{TX87Operation::Fist16, TSweepWidth::Double, {0x4059000000000000, 0}},
               {TX87Operation::Fistp64, TSweepWidth::Extended, {0xC800000000000000, 0x4005}},
               {TX87Operation::Frndint, TSweepWidth::Single, {0x42C90000, 0}},
               {TX87Operation::Fld, TSweepWidth::Double, {0x4059000000000000, 0}},
               {TX87Operation::Fbstp, TSweepWidth::Double, {0x4059000000000000, 0}},
               {TX87Operation::Fbld, TSweepWidth::Extended, {0x100, 0}}};
  for (const auto& k : cases)
    for (const TUnitKind kind : {TUnitKind::Memory, TUnitKind::StackRegisters}) {
      TUnitCase c;
      c.operation = k.operation;
      c.width = k.width;
      c.operand = k.operand;
      c.controlWord = UnitControlWord(pcExtended, rmNearest);
      c.mxcsr = UnitMxcsr(rmNearest, 1);
      c.source = "edge case 1";
      c.expected = ModelX87Operation(k.operation, ModelLoad(k.operation, k.width, k.operand), rmNearest);
      const fs::path source = folder.Dir() / UnitReproducerFileName(c, kind);
      std::ofstream(source) << UnitReproducerProgram(c, kind, true);
      EXPECT_EQ(BuildAndRun(source, folder.Dir()), (std::vector<int>{0, 0})) << source;
    }
}
