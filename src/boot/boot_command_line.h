// The image's command line (multiboot): words of the form NAME=VALUE, the loader's first word
// (the kernel's path) aside.
//   count=N       random cases per operation and width (default 10000; 0: the edge cases alone)
//   seed=S        the random cases' seed (default 1)
//   known=NAME    the known failures built into the image under NAME (several: known=a,b)
//   fixed=fail    a known failure that no longer occurs fails the run (the Linux --fail-on-fixed)
//   format=tap    TAP (as the Linux program's --tap) in place of the report's lines
//   format=json   the report as one JSON document (the Linux program with no C library alone)
//   irq13=no      leave out the FERR#/IRQ13 probe
//   irq13=unmasked  also probe FERR# with IRQ13 unmasked at the FWAIT, as DOS runs, last (an
//                 emulator may die of it: qemu-system 7.2 does)
//   assume=sse3   probe FISTTP whatever CPUID says (an emulator that runs it but does not say so)
//   hang=S        a work item that gives no result in S seconds of the guest's clock is "hung"
//                 (default 600: an emulator's guest clock may run far ahead of the wall's, Bochs's
//                 with `clock: sync=none` some 20 times; an item takes up to 8 of its seconds there)
//   inject=crash:OPERATION:WIDTH, inject=hang:OPERATION:WIDTH
//                 that group's work items execute UD2, or wait for ever, in place of their probes:
//                 how a crash and a hang are reported, for the image's own tests
// A multiboot module, when given, is a known-failures file of the user's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/unit/unit_check.h"

struct TBootCommandLine {
  std::uint64_t count = 10000;
  std::uint64_t seed = 1;
  std::vector<std::string> known;
  bool failOnFixed = false;
  bool tap = false;
  bool json = false;
  bool irq13 = true;
  bool irq13Unmasked = false;
  bool assumeSse3 = false;
  double hangSeconds = 600;
  std::optional<TUnitSettings::TInjectedFault> injected;
};

// Throws TWorkbenchError with the word that cannot be read.
TBootCommandLine ReadBootCommandLine(std::string_view line);
