// What a multiboot loader (GRUB, qemu's -kernel, Bochs's GRUB from the CD) hands the image: the
// command line ("roundbench-unit.elf count=100 seed=7 known=qemu-system-7.2") and the modules
// (qemu's -initrd, GRUB's `module` lines), read before the heap is laid over what follows them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct TMultibootView {
  std::string_view commandLine;
  std::vector<std::string_view> modules;  // each module's bytes
  std::uintptr_t end = 0;                 // the first byte above all of it
  std::uintptr_t memoryEnd = 0;           // the end of the memory above 1 MiB
};

inline constexpr std::uint32_t MultibootLoaderMagic = 0x2BADB002;

// The strings and modules in place. The vector is filled only after StartRuntime, with
// MultibootModules: `end` and `memoryEnd` come first, from MultibootExtent.
TMultibootView MultibootExtent(std::uint32_t informationAddress);
void MultibootModules(std::uint32_t informationAddress, TMultibootView& view);
