/*
 * Asks CPUID for the vendor, the SSE and SSE3 bits and the brand string, checking the highest leaf
 * before each group of leaves. What the CPU does not report keeps its default, empty or false.
 */
#include "harness/unit/unit_cpu.h"

#include <cstring>

#include <cpuid.h>

TUnitCpu UnitCpu() {
  TUnitCpu cpu;
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid_max first checks, on i386, that the CPU has CPUID at all (the ID flag).
  const unsigned highest = __get_cpuid_max(0, nullptr);
  if (highest == 0) return cpu;
  __cpuid(0, eax, ebx, ecx, edx);
  char vendor[13] = {};
  // The twelve letters lie in EBX, EDX, ECX, in that order.
  std::memcpy(vendor, &ebx, 4);
  std::memcpy(vendor + 4, &edx, 4);
  std::memcpy(vendor + 8, &ecx, 4);
  cpu.vendor = vendor;
  if (highest >= 1) {
    __cpuid(1, eax, ebx, ecx, edx);
    cpu.sse = (edx & bit_SSE) != 0;
    cpu.sse3 = (ecx & bit_SSE3) != 0;
  }
  // The brand takes three leaves, 0x80000002 to 0x80000004, of 16 bytes each.
  if (__get_cpuid_max(0x80000000, nullptr) >= 0x80000004) {
    char brand[49] = {};
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
      unsigned r[4];
      __cpuid(0x80000002 + leaf, r[0], r[1], r[2], r[3]);
      std::memcpy(brand + 16 * leaf, r, 16);
    }
    std::string text = brand;
    const auto first = text.find_first_not_of(' ');
    cpu.brand = first == std::string::npos ? "" : text.substr(first);
  }
  return cpu;
}
