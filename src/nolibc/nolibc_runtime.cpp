// The process's start (from entry.S) and what boot_runtime.cpp calls of the system beneath it,
// on Linux: the console it reports an error on is the standard error, the way out exit_group with
// the programs' own statuses.
#include "nolibc/nolibc_runtime.h"

#include <charconv>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "boot/boot_runtime.h"
#include "boot/console.h"
#include "boot/machine_exit.h"
#include "nolibc/linux_calls.h"

using namespace linux_call;

int unusableStatus = UnusableStatus;

namespace {

// False where the descriptor takes no more (closed, full, a pipe with no reader).
bool WriteAllTo(int fd, std::string_view text) {
  while (!text.empty()) {
    const long n = WriteBytes(fd, text.data(), text.size());
    if (n == -ErrorInterrupted) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

// A report that cannot be written ends the run, said on the standard error as the glibc program
// says it.
void WriteOut(std::string_view text) {
  if (WriteAllTo(1, text)) return;
  WriteAllTo(2, "roundbench-unit: cannot write the output to stdout\n");
  ExitProcess(unusableStatus);
}
void ConsoleWrite(std::string_view text) {
  if (!WriteAllTo(2, text)) ExitProcess(unusableStatus);
}

void BootExit(TBootStatus status) {
  ExitProcess(status == TBootStatus::Conforms ? 0 : status == TBootStatus::DoesNotConform ? 3 : unusableStatus);
}

// The "C" locale's conventions, for the JSON view's numbers.
extern "C" std::lconv* localeconv() {
  static char point[] = ".", none[] = "";
  static std::lconv conventions{};
  conventions.decimal_point = point;
  conventions.thousands_sep = none;
  conventions.grouping = none;
  return &conventions;
}

// Fixed-point std::to_chars of a double, for the JUnit view's times, through the run-time's
// snprintf: libstdc++'s (floating_to_chars.o) is compiled for the i686 and wants the C library's
// assert. The other formats are not used here.
std::to_chars_result std::to_chars(char* first, char* last, double value, std::chars_format format, int precision) {
  if (format != std::chars_format::fixed) return {last, std::errc::not_supported};
  char text[64];
  const int length = std::snprintf(text, sizeof text, "%.*f", precision, value);
  if (length < 0 || length >= static_cast<int>(sizeof text) || length > last - first)
    return {last, std::errc::value_too_large};
  for (int i = 0; i < length; ++i) first[i] = text[i];
  return {first + length, std::errc()};
}

// A work item's child waits here for the parent's SIGKILL in the hang the check injects.
extern "C" int pause() { return static_cast<int>(LinuxCall(Pause)); }

int NolibcMain(int argc, char** argv);

// The heap: an anonymous mapping that the kernel backs as it is touched, as large as the address
// space grants (from 1 GiB down).
extern "C" [[noreturn]] void NolibcStart(long* stack) {
  const int argc = static_cast<int>(stack[0]);
  char** argv = reinterpret_cast<char**>(stack + 1);
  constexpr long Prot = 3 /* PROT_READ | PROT_WRITE */, Flags = 0x22 | 0x4000 /* PRIVATE, ANONYMOUS, NORESERVE */;
  for (unsigned long size = 1ul << 30; size >= (16ul << 20); size /= 2) {
    const long heap = LinuxCall(Mmap2, 0, static_cast<long>(size), Prot, Flags, -1, 0);
    if (heap < 0 && heap > -4096) continue;
    StartRuntime(static_cast<std::uintptr_t>(heap), static_cast<std::uintptr_t>(heap) + size);
    ExitProcess(NolibcMain(argc, argv));
  }
  ConsoleWrite("roundbench-unit: no memory for the heap\n");
  ExitProcess(UnusableStatus);
}
