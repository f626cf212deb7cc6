// The unit check's help: its output, exit statuses and examples, for roundbench-cli unit and
// roundbench-unit alike.
#include <string>
#include <string_view>

#include "cli/unit_options.h"

std::string UnitOutputHelp() {
  return R"help(Output of unit:
  The x87 unit this program runs on, checked against exact models of FIST m16/m32, FISTP
  m16/m32/m64, FISTTP m16/m32/m64, FRNDINT and FBSTP m80 (packed BCD) on operands loaded by
  FLD m32, m64 and m80, and of those loads (FLD) and of FILD m16/m32/m64 and FBLD m80 (their
  group is of the width extended): every case under all twelve control words (four roundings, three
  precisions, every exception masked) with MXCSR set to another rounding with DAZ and FTZ,
  the destination between guard bytes, then the stored value, IE, DE, PE, C1, TOP, the tag
  word and the other registers read back; again with every exception flag left set before
  the case; with IE or PE of the operation, or DE or IE of the load, unmasked (the signal,
  what is stored and popped, and the state the SIGFPE handler sees); every store and FRNDINT
  on an empty ST(0) and every load onto a full stack. CPUID decides what is probed: without
  SSE MXCSR is not, without SSE3 FISTTP is not. Each operation, width and rounding runs in a
  process of its own: a crash or a hang there is a kind of that group.
  A first line names the cases and the probes run; then one line per operation and width:
  "conforms", "not probed: ...", or the kinds of disagreement, each with its count, its first
  case, the case as a line of a unit case file and a GNU-syntax assembly snippet that
  reproduces it. The kinds: value, indefinite, missing-IE, spurious-IE, missing-DE,
  spurious-DE, missing-PE, spurious-PE, spurious-flag, C1, stack-top, stack-tags,
  stack-fault, stack-registers, memory, MXCSR, precision-control, stale-flags,
  unmasked-stored, unmasked-popped, unmasked-signal, unmasked-register, unmasked-state,
  crashed, hung. With --known-failures, the kinds the file lists are marked "(known)" and each
  of its lines is reported as known or fixed. A last line says whether the unit conforms
  ("conforms but for known failures" when only listed kinds showed). --json prints one JSON
  document with the same content instead, --tap TAP; --junit FILE writes JUnit XML besides,
  --reproducers DIR a self-checking program per kind.
  Case files (--write, --cases-dir): a first line "# operation FISTP m16", a second
  "# rounding nearest", then "operand result flags" in hex: the operand of 8, 16 or 20 digits
  (Single, Double, Extended), the result of 4, 8 or 16 digits (the integer stored) or 20
  (FRNDINT's or FLD's Extended, FBSTP's ten bytes), the flags of 10 (IE), 20 (DE), 01 (PE) and 40 (C1).)help";
}

std::string UnitExitStatusHelp() {
  return R"(Exit status:
  0  the unit conforms (or shows only the known failures listed)
  2  unusable arguments, a malformed known-failures or case file, or an output that cannot
     be written; the message goes to stderr
  3  the unit does not conform: it disagreed with the models (or the case files) in a way
     no known failure lists, or (--fail-on-fixed) a listed failure no longer occurs)";
}

std::string UnitExamples(std::string_view program) {
  const std::string p(program);
  return "Examples of unit:\n  " + p + "\n  " + p + " --count 100000 --seed 7 --junit unit.xml\n  " + p +
         " --known-failures emulator.known --tap\n  " + p + " --reproducers repro --json\n  " + p +
         " --write hardware-results\n  " + p + " --cases-dir hardware-results\n  " + p +
         " --operation fistp-m16 --width double";
}
