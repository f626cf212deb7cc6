#include "boot/processor.h"

#include <cstring>

namespace {

constexpr std::uint32_t Cr0MonitorCoprocessor = 1u << 1, Cr0Emulation = 1u << 2, Cr0TaskSwitched = 1u << 3,
                        Cr0NumericError = 1u << 5;
constexpr std::uint32_t Cr4Osfxsr = 1u << 9, Cr4Osxmmexcpt = 1u << 10;
constexpr std::uint32_t EflagsId = 1u << 21;

std::uint32_t ReadCr0() {
  std::uint32_t value;
  asm volatile("movl %%cr0, %0" : "=r"(value));
  return value;
}
void WriteCr0(std::uint32_t value) { asm volatile("movl %0, %%cr0" : : "r"(value)); }

void Cpuid(std::uint32_t leaf, std::uint32_t (&r)[4]) {
  asm volatile("cpuid" : "=a"(r[0]), "=b"(r[1]), "=c"(r[2]), "=d"(r[3]) : "a"(leaf), "c"(0));
}

bool HasCpuid() {
  std::uint32_t before, after;
  asm volatile(
      "pushfl; popl %0; movl %0, %1; xorl %2, %1; pushl %1; popfl; pushfl; popl %1; pushl %0; popfl"
      : "=&r"(before), "=&r"(after)
      : "i"(EflagsId));
  return ((before ^ after) & EflagsId) != 0;
}

}  // namespace

TProcessorFeatures StartProcessor() {
  TProcessorFeatures features;
  features.cpuid = HasCpuid();
  if (features.cpuid) {
    std::uint32_t r[4];
    Cpuid(0, r);
    std::memcpy(features.vendor, &r[1], 4);
    std::memcpy(features.vendor + 4, &r[3], 4);
    std::memcpy(features.vendor + 8, &r[2], 4);
    if (r[0] >= 1) {
      Cpuid(1, r);
      features.fpu = r[3] & (1u << 0);
      features.sse = r[3] & (1u << 25);
      features.sse2 = r[3] & (1u << 26);
      features.sse3 = r[2] & (1u << 0);
    }
  } else {
    features.fpu = true;  // a 486 without CPUID: the check finds out whether its x87 answers
  }
  WriteCr0((ReadCr0() & ~(Cr0Emulation | Cr0TaskSwitched)) | Cr0MonitorCoprocessor | Cr0NumericError);
  if (features.sse) {
    std::uint32_t cr4;
    asm volatile("movl %%cr4, %0" : "=r"(cr4));
    asm volatile("movl %0, %%cr4" : : "r"(cr4 | Cr4Osfxsr | Cr4Osxmmexcpt));
  }
  asm volatile("fninit");
  return features;
}

void SetNumericErrorReporting(bool native) {
  const std::uint32_t cr0 = ReadCr0();
  WriteCr0(native ? cr0 | Cr0NumericError : cr0 & ~Cr0NumericError);
}
