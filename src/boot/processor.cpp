/*
 * Sets the control register bits that decide how x87 and SSE instructions behave, changing CR0 and
 * CR4 by reading and writing back so that the other bits are kept.
 */
#include "boot/processor.h"

#include <cstdint>

#include <cpuid.h>

namespace {

constexpr std::uint32_t Cr0MonitorCoprocessor = 1u << 1, Cr0Emulation = 1u << 2, Cr0TaskSwitched = 1u << 3,
                        Cr0NumericError = 1u << 5;
constexpr std::uint32_t Cr4Osfxsr = 1u << 9, Cr4Osxmmexcpt = 1u << 10;

std::uint32_t ReadCr0() {
  std::uint32_t value;
  asm volatile("movl %%cr0, %0" : "=r"(value));
  return value;
}
void WriteCr0(std::uint32_t value) { asm volatile("movl %0, %%cr0" : : "r"(value)); }

}  // namespace

void StartProcessor(bool sse) {
  // Comes before the FNINIT below, which would raise #NM with EM or TS still set.
  WriteCr0((ReadCr0() & ~(Cr0Emulation | Cr0TaskSwitched)) | Cr0MonitorCoprocessor | Cr0NumericError);
  // The caller must know that the processor has SSE: setting a CR4 bit it lacks raises #GP.
  if (sse) {
    std::uint32_t cr4;
    asm volatile("movl %%cr4, %0" : "=r"(cr4));
    asm volatile("movl %0, %%cr4" : : "r"(cr4 | Cr4Osfxsr | Cr4Osxmmexcpt));
  }
  asm volatile("fninit");
}

bool HasTimeStampCounter() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid checks first that the processor has CPUID at all (the ID flag).
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (edx & (1u << 4)) != 0;  // the TSC bit
}

void SetNumericErrorReporting(bool native) {
  const std::uint32_t cr0 = ReadCr0();
  WriteCr0(native ? cr0 | Cr0NumericError : cr0 & ~Cr0NumericError);
}
