// The image's entry from multiboot_entry.S: the machine set up (heap, console, interrupt table,
// x87 and SSE enabled), the command line read, the check run, its report printed on COM1 and
// the screen, and the way out taken with its verdict.
#include <cstdint>
#include <string>

#include "boot/boot_command_line.h"
#include "boot/boot_runtime.h"
#include "boot/console.h"
#include "boot/exception_delivery.h"
#include "boot/interrupts.h"
#include "boot/machine_exit.h"
#include "boot/multiboot_info.h"
#include "boot/processor.h"

extern "C" [[noreturn]] void BootMain(std::uint32_t magic, std::uint32_t information) {
  StartConsole();
  StartInterrupts();
  if (magic != MultibootLoaderMagic) {
    ConsoleWrite("roundbench-unit: not started by a multiboot loader\n");
    BootExit(TBootStatus::Unusable);
  }
  TMultibootView boot = MultibootExtent(information);
  StartRuntime(boot.end, boot.memoryEnd);
  MultibootModules(information, boot);
  // What cannot be read ends the image with its message (a throw, boot_runtime.cpp).
  const TBootCommandLine settings = ReadBootCommandLine(boot.commandLine);
  const TProcessorFeatures features = StartProcessor();
  ConsoleWrite(std::string("roundbench-unit: ") + (features.vendor[0] ? features.vendor : "no CPUID") +
               (features.sse ? " SSE" : "") + (features.sse2 ? " SSE2" : "") + (features.sse3 ? " SSE3" : "") + "\n");
  const TDeliveryResult native = ProbeNativeErrorDelivery();
  ConsoleWrite(DeliveryResultText(native));
  bool conforms = native.conforms;
  if (settings.irq13) {
    const TDeliveryResult ferr = ProbeFerrDelivery();
    ConsoleWrite(DeliveryResultText(ferr));
    conforms &= ferr.conforms;
  }
  BootExit(conforms ? TBootStatus::Conforms : TBootStatus::DoesNotConform);
}
