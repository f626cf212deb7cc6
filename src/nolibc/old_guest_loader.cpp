// The loader of old_guest_entry.S: roundbench-unit-i486 (a static ELF linked at 0x20000000, clear
// of the program that holds it) is built into the i386 roundbench-unit as bytes; on a CPU without
// CMOV its loadable segments are mapped at their addresses, filled from those bytes, and given
// their protections. Nothing of glibc has run, so this uses none of it (its memcpy is chosen at
// start-up by the CPU): compiled freestanding for the 486, with system calls alone.
#include <cstddef>
#include <cstdint>

#include "nolibc/linux_calls.h"

extern "C" const unsigned char OldGuestProgram[];
extern "C" const unsigned char OldGuestProgramEnd[];

namespace {

constexpr long Mprotect = 125;
constexpr std::uint32_t PageSize = 4096;

struct TElfHeader {
  unsigned char ident[16];
  std::uint16_t type, machine;
  std::uint32_t version, entry, programHeaders, sectionHeaders, flags;
  std::uint16_t headerSize, programHeaderSize, programHeaderCount;
};
struct TProgramHeader {
  std::uint32_t type, offset, address, physicalAddress, fileSize, memorySize, flags, align;
};

[[noreturn]] void Fail(const char* message) {
  std::size_t length = 0;
  while (message[length]) ++length;
  linux_call::WriteBytes(2, message, length);
  linux_call::ExitProcess(2);
}

}  // namespace

extern "C" std::uint32_t LoadOldGuestProgram() {
  const auto* header = reinterpret_cast<const TElfHeader*>(OldGuestProgram);
  const auto size = static_cast<std::size_t>(OldGuestProgramEnd - OldGuestProgram);
  if (size < sizeof(TElfHeader) || header->ident[0] != 0x7F || header->ident[1] != 'E' || header->machine != 3)
    Fail("roundbench-unit: the program for CPUs without CMOV is missing from this build\n");
  const auto* segments = reinterpret_cast<const TProgramHeader*>(OldGuestProgram + header->programHeaders);
  for (unsigned i = 0; i < header->programHeaderCount; ++i) {
    const TProgramHeader& segment = segments[i];
    if (segment.type != 1 /* PT_LOAD */) continue;
    if (segment.offset > size || segment.fileSize > size - segment.offset || segment.fileSize > segment.memorySize)
      Fail("roundbench-unit: the program for CPUs without CMOV is damaged in this build\n");
    const std::uint32_t first = segment.address & ~(PageSize - 1),
                        end = (segment.address + segment.memorySize + PageSize - 1) & ~(PageSize - 1);
    constexpr long ReadWrite = 3, Flags = 0x22 | 0x10 /* PRIVATE, ANONYMOUS, FIXED */;
    if (LinuxCall(linux_call::Mmap2, static_cast<long>(first), static_cast<long>(end - first), ReadWrite, Flags, -1,
                  0) != static_cast<long>(first))
      Fail("roundbench-unit: no memory for the program for CPUs without CMOV\n");
    auto* to = reinterpret_cast<unsigned char*>(segment.address);
    for (std::uint32_t b = 0; b < segment.fileSize; ++b) to[b] = OldGuestProgram[segment.offset + b];
    const long protection = (segment.flags & 4 ? 1 : 0) | (segment.flags & 2 ? 2 : 0) | (segment.flags & 1 ? 4 : 0);
    LinuxCall(Mprotect, static_cast<long>(first), static_cast<long>(end - first), protection);
  }
  return header->entry;
}
