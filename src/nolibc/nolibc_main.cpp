// roundbench-unit-i486: the unit check as an i386 Linux program that runs on every x86 from the
// 486 on. It uses no C library (Debian's i386 glibc, and every library Debian builds for i386, is
// compiled for the i686 and runs CMOV in its start-up): the image's run-time (boot_runtime.cpp)
// with Linux's system calls beneath it, and the image's command-line words.
#include <string>
#include <string_view>
#include <vector>

#include "boot/boot_command_line.h"
#include "core/errors.h"
#include "core/version.h"
#include "harness/unit/unit_case_folder.h"
#include "harness/unit/unit_check.h"
#include "harness/unit/unit_views.h"
#include "nolibc/linux_calls.h"
#include "nolibc/nolibc_runtime.h"

using namespace linux_call;

namespace {

constexpr std::string_view Help =
    "Usage: roundbench-unit-i486 [WORD...]\n"
    "Check the x87 unit this program runs on against exact models of every integer store, FRNDINT\n"
    "and the loads, as roundbench-unit does, on any x86 from the 486 on (the i386 roundbench-unit\n"
    "needs an i686). CPUID decides what is probed: without SSE the MXCSR parts, without SSE3\n"
    "FISTTP are reported as not probed. The words, as the bootable image reads them:\n"
    "  count=N        random cases per operation and width (default 10000; 0: the edge cases alone)\n"
    "  seed=S         the random cases' seed (default 1)\n"
    "  known=FILE     a known-failures file\n"
    "  fixed=fail     a known failure that no longer occurs fails the run\n"
    "  format=tap     TAP version 13 in place of the report's lines\n"
    "  format=json    one JSON document in place of the report's lines\n"
    "  assume=sse3    probe FISTTP whatever CPUID says\n"
    "  hang=S         a work item with no result after S seconds is 'hung' (default 600)\n"
    "  inject=crash:OPERATION:WIDTH, inject=hang:OPERATION:WIDTH\n"
    "                 that group's work items crash, or hang, in place of their probes\n"
    "Exit status: 0 the unit conforms (known failures aside), 2 could not run, 3 it does not conform.\n";

// What a file holds, read whole; throws TWorkbenchError.
std::string ReadWholeFile(const std::string& path) {
  const long fd = LinuxCall(Open, reinterpret_cast<long>(path.c_str()), OpenCloseOnExec);
  if (fd < 0) throw TWorkbenchError("cannot open " + path + " (error " + std::to_string(-fd) + ")");
  std::string text;
  static char buffer[65536];
  for (;;) {
    const long n = LinuxCall(Read, fd, reinterpret_cast<long>(buffer), sizeof buffer);
    if (n == -ErrorInterrupted) continue;
    if (n < 0) throw TWorkbenchError(path + ": cannot be read (error " + std::to_string(-n) + ")");
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > (64u << 20)) throw TWorkbenchError(path + ": larger than a known-failures file can be");
  }
  LinuxCall(Close, fd);
  return text;
}

}  // namespace

// The unit check's files (unit_case_folder.h): this program reads known-failures files alone.
std::vector<TKnownFailure> ReadKnownFailuresFile(const std::string& path) {
  return ReadKnownFailures(ReadWholeFile(path), path);
}
std::vector<TUnitWorkItem> UnitItemsFromFolder(const TUnitSettings&, std::vector<TUnitNotProbed>&) {
  throw TWorkbenchError("roundbench-unit-i486 reads no folder of case files");
}
void MakeUnitWriteFolder(const std::string&) { throw TWorkbenchError("roundbench-unit-i486 writes no case files"); }
TUnitWorkResult RunMaskedItemWritten(const TUnitWorkItem&, const std::string&) {
  throw TWorkbenchError("roundbench-unit-i486 writes no case files");
}

int NolibcMain(int argc, char** argv) {
  // The words as one command line, with the program's name first, where the image has its path.
  std::string line = "roundbench-unit-i486";
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--help" || word == "-h") {
      WriteOut(Help);
      return 0;
    }
    if (word == "--version") {
      WriteOut(std::string("roundbench-unit-i486 ") + RoundbenchVersion + "\n");
      return 0;
    }
    if (word.starts_with("irq13="))
      throw TWorkbenchError("'" + std::string(word) + "': only the bootable image probes FERR#/IRQ13");
    line += ' ';
    line += word;
  }
  TBootCommandLine command = ReadBootCommandLine(line);
  TUnitSettings settings;
  settings.count = command.count;
  settings.seed = command.seed;
  if (command.assumeSse3) {
    settings.cpu = UnitCpu();
    settings.cpu->sse3 = true;
  }
  settings.hangSeconds = command.hangSeconds;
  settings.failOnFixed = command.failOnFixed;
  settings.injectedFault = command.injected;
  if (command.known.size() > 1) throw TWorkbenchError("known=FILE: one known-failures file");
  if (!command.known.empty()) settings.knownFailuresFile = command.known.front();
  const TUnitReport report = RunUnitCheck(settings);
  if (command.json)
    WriteOut(UnitReportJson(report).dump(2) + "\n");
  else if (command.tap)
    WriteOut(UnitReportTap(report));
  else
    WriteOut(UnitReportText(report));
  return report.Conforms() ? 0 : 3;
}
