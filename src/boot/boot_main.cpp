// The image's entry from multiboot_entry.S: the machine set up (heap, console, interrupt table,
// x87 and SSE enabled, the clock), the command line and the known failures read, the check run,
// its report printed on COM1 and the screen, and the way out taken with its verdict. The two
// ways an unmasked x87 exception reaches the guest are probed around the check: #MF first (the
// check's unmasked cases rely on it), FERR#/IRQ13 after it (with IRQ13 unmasked at the FWAIT,
// when asked, last of all: an emulator may die of it).
#include <algorithm>
#include <cstdint>
#include <string>

#include "boot/boot_clock.h"
#include "boot/boot_command_line.h"
#include "boot/boot_runtime.h"
#include "boot/console.h"
#include "boot/embedded_files.h"
#include "boot/exception_delivery.h"
#include "boot/image_check.h"
#include "boot/interrupts.h"
#include "boot/machine_exit.h"
#include "boot/multiboot_info.h"
#include "boot/processor.h"
#include "core/errors.h"
#include "core/version.h"
#include "harness/unit/unit_views.h"

namespace {

// The known failures the command line names and those of the modules, and the name the report
// gives them. What cannot be read ends the image with its message (a throw, boot_runtime.cpp).
std::vector<TKnownFailure> KnownFailures(const TBootCommandLine& settings, const TMultibootView& boot,
                                         std::string& name) {
  std::vector<TKnownFailure> known;
  const auto add = [&](std::string_view text, const std::string& source) {
    std::vector<TKnownFailure> lines = ReadKnownFailures(text, source);
    known.insert(known.end(), lines.begin(), lines.end());
    name += (name.empty() ? "" : ", ") + source;
  };
  for (const std::string& wanted : settings.known) {
    const std::optional<std::string_view> text = EmbeddedKnownFailure(wanted);
    if (!text) {
      std::string names;
      for (const TEmbeddedFile& file : EmbeddedKnownFailures())
        names += (names.empty() ? "" : ", ") + std::string(file.name);
      throw TWorkbenchError("known=" + wanted + ": no known failures of that name in the image (it holds " + names +
                            ")");
    }
    add(*text, "known=" + wanted);
  }
  for (std::size_t i = 0; i < boot.modules.size(); ++i) add(boot.modules[i], "module " + std::to_string(i + 1));
  return known;
}

}  // namespace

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
  const TBootCommandLine command = ReadBootCommandLine(boot.commandLine);
  if (command.json) throw TWorkbenchError("format=json: the image prints its report as text or TAP (format=tap)");
  const TUnitCpu cpu = UnitCpu();
  StartProcessor(cpu.sse);
  StartClock(HasTimeStampCounter());

  TUnitSettings settings;
  settings.count = command.count;
  settings.seed = command.seed;
  settings.threads = 1;
  settings.cpu = cpu;
  if (command.assumeSse3) settings.cpu->sse3 = true;
  settings.hangSeconds = command.hangSeconds;
  settings.failOnFixed = command.failOnFixed;
  settings.injectedFault = command.injected;
  const std::vector<TKnownFailure> known = KnownFailures(command, boot, settings.knownFailuresFile);

  // TAP alone on the serial line, so that a TAP reader can take it whole; else the report's lines
  // as they come.
  const auto say = [&](const std::string& text) {
    if (!command.tap) ConsoleWrite(text);
  };
  say(std::string("roundbench-unit ") + RoundbenchVersion + ", booted: " + std::string(boot.commandLine) + "\n");
  std::vector<TDeliveryResult> delivery{ProbeNativeErrorDelivery()};
  say(DeliveryResultText(delivery.back()));
  const TUnitReport report = RunImageCheck(settings, known);
  say(UnitReportText(report));
  if (command.irq13) {
    delivery.push_back(ProbeLatchedFerrDelivery());
    say(DeliveryResultText(delivery.back()));
  }
  if (command.irq13Unmasked) {
    say("x87 exception delivery, FERR#/IRQ13 (CR0.NE clear, IRQ13 unmasked at the FWAIT): probing\n");
    delivery.push_back(ProbeFerrDelivery());
    say(DeliveryResultText(delivery.back()));
  }
  if (command.tap) ConsoleWrite(ImageCheckTap(report, delivery));
  const bool conforms =
      report.Conforms() && std::ranges::all_of(delivery, [](const TDeliveryResult& d) { return d.conforms; });
  BootExit(conforms ? TBootStatus::Conforms : TBootStatus::DoesNotConform);
}
