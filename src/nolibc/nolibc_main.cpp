// roundbench-unit-i486: the unit check as an i386 Linux program that runs on every x86 from the
// 486 on, which the i386 roundbench-unit starts on a CPU without CMOV (old_guest_entry.S). It uses
// no C library (Debian's i386 glibc, and every library Debian builds for i386, is compiled for the
// i686 and runs CMOV in its start-up): the image's run-time (boot_runtime.cpp) with Linux's system
// calls beneath it. It reads roundbench-unit's options but those that need files of case results
// or a scheduler's shards, and the bootable image's command-line words.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "boot/boot_command_line.h"
#include "core/errors.h"
#include "core/version.h"
#include "core/width.h"
#include "core/x87_operation_model.h"
#include "harness/unit/unit_case_folder.h"
#include "harness/unit/unit_check.h"
#include "harness/unit/unit_reproducer_program.h"
#include "harness/unit/unit_views.h"
#include "nolibc/linux_calls.h"
#include "nolibc/nolibc_runtime.h"

using namespace linux_call;

namespace {

constexpr std::string_view Help =
    "Usage: roundbench-unit [OPTION...] [WORD...]\n"
    "This CPU has no CMOV (a 486 or a Pentium), so roundbench-unit runs the check with the options\n"
    "here, or the bootable image's words; the rest of its options need an i686 or later.\n"
    "Check the x87 unit against exact models of every integer store, FRNDINT and the loads. CPUID\n"
    "decides what is probed: without SSE the MXCSR parts, without SSE3 FISTTP are not probed.\n"
    "  --json               print one JSON document instead of the lines\n"
    "  --tap                print TAP version 13 instead of the lines\n"
    "  --junit FILE         also write the results as JUnit XML to FILE\n"
    "  --known-failures FILE  kinds of disagreement to expect ('OPERATION WIDTH KIND' a line)\n"
    "  --fail-on-fixed      a known failure that no longer occurs makes the run fail\n"
    "  --reproducers DIR    also write a self-checking program for each kind found to DIR\n"
    "  --count N            random cases per operation and width (default 10000)\n"
    "  --seed S             the seed of the random cases (default 1)\n"
    "  --no-edges           random cases only\n"
    "  --operation NAME     check only this operation (repeatable)\n"
    "  --width W            check only operands of this width (repeatable)\n"
    "  -j, --threads N      processes at once (default: one per CPU of the affinity mask)\n"
    "  --help, --version\n"
    "The words: count=N seed=S known=FILE fixed=fail format=tap|json assume=sse3 (probe FISTTP\n"
    "whatever CPUID says) hang=S (a work item with no result after S seconds is 'hung', default\n"
    "120) inject=crash:OPERATION:WIDTH, inject=hang:OPERATION:WIDTH (that group's work items crash\n"
    "or hang in place of their probes).\n"
    "Exit status: 0 the unit conforms (known failures aside), 2 could not run, 3 it does not conform.\n";

// The options of roundbench-unit that need what this program does not have.
constexpr std::string_view NotHere[] = {"--cases-dir", "--write", "--shard"};

std::uint64_t NumberOf(std::string_view option, std::string_view value) {
  std::uint64_t n = 0;
  if (value.empty() || value.size() > 19) throw TWorkbenchError(std::string(option) + ": not a number");
  for (char c : value) {
    if (c < '0' || c > '9') throw TWorkbenchError(std::string(option) + ": not a number");
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n;
}

// The text of an errno value, as the C library gives the common ones.
std::string ErrorText(long error) {
  switch (error) {
    case 1:
      return "Operation not permitted";
    case 2:
      return "No such file or directory";
    case 5:
      return "Input/output error";
    case 13:
      return "Permission denied";
    case 17:
      return "File exists";
    case 20:
      return "Not a directory";
    case 21:
      return "Is a directory";
    case 24:
      return "Too many open files";
    case 28:
      return "No space left on device";
    case 30:
      return "Read-only file system";
    case 36:
      return "File name too long";
    default:
      return "error " + std::to_string(error);
  }
}

long CheckedCall(const std::string& what, long result) {
  if (result < 0) throw TWorkbenchError(what + ": " + ErrorText(-result));
  return result;
}

// What a known-failures file holds, read whole; throws TWorkbenchError with the messages of
// unit_case_folder.cpp's reader.
std::string ReadKnownFailuresText(const std::string& path) {
  const std::string what = "cannot open the known-failures file " + path;
  // A directory reads as nothing, a device such as /dev/zero never ends, a FIFO's open waits:
  // looked at first (struct stat64's st_mode at byte 16).
  alignas(8) unsigned char status[144] = {};
  CheckedCall(what, LinuxCall(Stat64, reinterpret_cast<long>(path.c_str()), reinterpret_cast<long>(status)));
  std::uint32_t mode = 0;
  __builtin_memcpy(&mode, status + 16, 4);
  if ((mode & 0170000) != 0100000) throw TWorkbenchError("the known-failures file " + path + " is not a regular file");
  const long fd = CheckedCall(what, LinuxCall(Open, reinterpret_cast<long>(path.c_str()), OpenCloseOnExec));
  std::string text;
  static char buffer[65536];
  for (;;) {
    const long n = LinuxCall(Read, fd, reinterpret_cast<long>(buffer), sizeof buffer);
    if (n == -ErrorInterrupted) continue;
    CheckedCall(path + ": cannot be read", n);
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  LinuxCall(Close, fd);
  return text;
}

// Writes `bytes` to `path` whole: into PATH.tmp, renamed over PATH once written.
void WriteWholeFile(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".tmp";
  constexpr long WriteOnly = 1, Create = 0100, Truncate = 01000;
  const long fd = CheckedCall("cannot write " + path, LinuxCall(Open, reinterpret_cast<long>(temporary.c_str()),
                                                                WriteOnly | Create | Truncate | OpenCloseOnExec, 0644));
  for (std::size_t at = 0; at < bytes.size();) {
    const long n = WriteBytes(static_cast<int>(fd), bytes.data() + at, bytes.size() - at);
    if (n == -ErrorInterrupted) continue;
    CheckedCall("cannot write " + path, n);
    at += static_cast<std::size_t>(n);
  }
  CheckedCall("cannot write " + path, LinuxCall(Close, fd));
  CheckedCall("cannot write " + path,
              LinuxCall(Rename, reinterpret_cast<long>(temporary.c_str()), reinterpret_cast<long>(path.c_str())));
}

}  // namespace

// The unit check's files (unit_case_folder.h), as far as this program goes: known-failures files
// and reproducers; no case files.
std::vector<TKnownFailure> ReadKnownFailuresFile(const std::string& path) {
  return ReadKnownFailures(ReadKnownFailuresText(path), path);
}
std::vector<TUnitWorkItem> UnitItemsFromFolder(const TUnitSettings&, std::vector<TUnitNotProbed>&) {
  throw TWorkbenchError("this build reads no folder of case files on a CPU without CMOV");
}
void MakeUnitWriteFolder(const std::string& folder) {
  const long made = LinuxCall(Mkdir, reinterpret_cast<long>(folder.c_str()), 0755);
  if (made != -ErrorExists) CheckedCall("cannot make the folder " + folder, made);
}
TUnitWorkResult RunMaskedItemWritten(const TUnitWorkItem&, const std::string&) {
  throw TWorkbenchError("this build writes no case files on a CPU without CMOV");
}
std::vector<std::string> WriteUnitReproducers(const TUnitReport& report, const std::string& folder) {
  MakeUnitWriteFolder(folder);
  std::vector<std::string> names;
  for (const TUnitReproducerFile& file : UnitReproducerFiles(report)) {
    WriteWholeFile(folder + "/" + file.name, file.program);
    names.push_back(file.name);
  }
  return names;
}

int NolibcMain(int argc, char** argv) {
  // The words as one command line, with the program's name first, where the image has its path;
  // the options after them.
  std::string line = "roundbench-unit";
  std::vector<std::pair<std::string_view, std::string_view>> options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--help" || word == "-h") {
      WriteOut(Help);
      return 0;
    }
    if (word == "--version") {
      WriteOut(std::string("roundbench-unit ") + RoundbenchVersion + "\n");
      return 0;
    }
    if (word.starts_with("-")) {
      const std::size_t equals = word.find('=');
      const std::string_view name = word.substr(0, equals);
      for (std::string_view other : NotHere)
        if (name == other)
          throw TWorkbenchError(
              std::string(name) +
              " needs an i686 or later (a CPU with CMOV): on this CPU roundbench-unit runs the check without it");
      const bool flag = name == "--json" || name == "--tap" || name == "--fail-on-fixed" || name == "--no-edges";
      if (flag || equals != std::string_view::npos) {
        options.emplace_back(name, equals == std::string_view::npos ? "" : word.substr(equals + 1));
      } else {
        if (i + 1 == argc) throw TWorkbenchError(std::string(name) + " needs a value");
        options.emplace_back(name, argv[++i]);
      }
      continue;
    }
    if (word.starts_with("irq13="))
      throw TWorkbenchError("'" + std::string(word) + "': only the bootable image probes FERR#/IRQ13");
    line += ' ';
    line += word;
  }
  TBootCommandLine command = ReadBootCommandLine(line);
  TUnitSettings settings;
  std::string junit, reproducers;
  for (const auto& [name, value] : options) {
    if (name == "--json") {
      command.json = true;
    } else if (name == "--tap") {
      command.tap = true;
    } else if (name == "--fail-on-fixed") {
      command.failOnFixed = true;
    } else if (name == "--no-edges") {
      settings.edges = false;
    } else if (name == "--known-failures") {
      command.known = {std::string(value)};
    } else if (name == "--junit") {
      junit = value;
    } else if (name == "--reproducers") {
      reproducers = value;
    } else if (name == "--count") {
      command.count = NumberOf(name, value);
    } else if (name == "--seed") {
      command.seed = NumberOf(name, value);
    } else if (name == "-j" || name == "--threads") {
      settings.threads = static_cast<unsigned>(NumberOf(name, value));
      if (settings.threads == 0 || settings.threads > 4096) throw TWorkbenchError(std::string(name) + ": 1 to 4096");
    } else if (name == "--operation") {
      const std::optional<TX87Operation> operation = X87OperationNamed(value);
      if (!operation) throw TWorkbenchError("unknown operation '" + std::string(value) + "'");
      settings.operations.push_back(*operation);
    } else if (name == "--width") {
      const std::optional<TSweepWidth> width = WidthNamed(value);
      if (!width) throw TWorkbenchError("--width: single, double or extended");
      settings.widths.push_back(*width);
    } else {
      throw TWorkbenchError("unknown option " + std::string(name) + " (--help lists them)");
    }
  }
  if (command.json && command.tap) throw TWorkbenchError("--json and --tap: one or the other");
  if (!settings.edges && command.count == 0) throw TWorkbenchError("--no-edges with --count 0 leaves no case to check");
  settings.count = command.count;
  settings.seed = command.seed;
  if (command.assumeSse3) {
    settings.cpu = UnitCpu();
    settings.cpu->sse3 = true;
  }
  // The image's default allows for a guest clock that runs ahead; here the clock is the host's.
  if (line.find(" hang=") != std::string::npos) settings.hangSeconds = command.hangSeconds;
  settings.failOnFixed = command.failOnFixed;
  settings.injectedFault = command.injected;
  if (command.known.size() > 1) throw TWorkbenchError("known=FILE: one known-failures file");
  if (!command.known.empty()) settings.knownFailuresFile = command.known.front();

  const TUnitReport report = RunUnitCheck(settings);
  if (!reproducers.empty()) WriteUnitReproducers(report, reproducers);
  if (!junit.empty()) WriteWholeFile(junit, UnitReportJUnit(report));
  if (command.json)
    WriteOut(UnitReportJson(report).dump(2) + "\n");
  else if (command.tap)
    WriteOut(UnitReportTap(report));
  else
    WriteOut(UnitReportText(report));
  return report.Conforms() ? 0 : 3;
}
