/*
 * Reads the loader's structure in place, in two passes. MultibootExtent fills everything but the
 * vector, without allocating, and raises view.end as a running maximum over each piece the loader
 * left. MultibootModules then adds the modules, which allocates, so the heap has to be laid above
 * view.end first.
 */
#include "boot/multiboot_info.h"

#include <cstring>

namespace {

// Only the leading fields are declared: sizeof is 28 bytes here, less than the loader's whole
// structure.
struct TInformation {
  std::uint32_t flags, memoryLower, memoryUpper, bootDevice, commandLine, moduleCount, moduleAddress;
};
struct TModule {
  std::uint32_t start, end, name, reserved;
};
constexpr std::uint32_t HasMemory = 1u << 0, HasCommandLine = 1u << 2, HasModules = 1u << 3;

std::uintptr_t Above(std::uintptr_t end, std::uintptr_t candidate) { return candidate > end ? candidate : end; }

}  // namespace

TMultibootView MultibootExtent(std::uint32_t informationAddress) {
  const auto* info = reinterpret_cast<const TInformation*>(informationAddress);
  TMultibootView view;
  view.end = informationAddress + sizeof(TInformation);
  // Without a memory figure: the 32 MiB every emulator here gives at the least.
  view.memoryEnd = (info->flags & HasMemory) ? 0x100000u + info->memoryUpper * 1024u : 32u << 20;
  if (info->flags & HasCommandLine) {
    const char* line = reinterpret_cast<const char*>(info->commandLine);
    view.commandLine = line;
    // The + 1 takes in the terminating zero: a line of 10 characters at 0x9000 ends at 0x900B.
    view.end = Above(view.end, info->commandLine + std::strlen(line) + 1);
  }
  if (info->flags & HasModules) {
    const auto* modules = reinterpret_cast<const TModule*>(info->moduleAddress);
    view.end = Above(view.end, info->moduleAddress + info->moduleCount * sizeof(TModule));
    for (std::uint32_t i = 0; i < info->moduleCount; ++i) {
      view.end = Above(view.end, modules[i].end);
      if (modules[i].name)
        view.end = Above(view.end, modules[i].name + std::strlen(reinterpret_cast<const char*>(modules[i].name)) + 1);
    }
  }
  return view;
}

void MultibootModules(std::uint32_t informationAddress, TMultibootView& view) {
  const auto* info = reinterpret_cast<const TInformation*>(informationAddress);
  if (!(info->flags & HasModules)) return;
  const auto* modules = reinterpret_cast<const TModule*>(info->moduleAddress);
  // The views own nothing, so the modules' bytes must stay where they are while the views are
  // used.
  for (std::uint32_t i = 0; i < info->moduleCount; ++i)
    view.modules.emplace_back(reinterpret_cast<const char*>(modules[i].start), modules[i].end - modules[i].start);
}
