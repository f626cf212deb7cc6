/*
 * Turns one disagreeing case into text to paste elsewhere: a case-file line with its header, or an
 * assembly snippet. The small helpers format operands, flags and the control word, and
 * UnitReproducerAssembly joins them in the order the unit needs: data, unit state, load,
 * instruction, status read. The outcomes are written as comments in the snippet, which itself
 * compares nothing.
 */
#include "harness/unit/unit_reproducer.h"

#include <algorithm>

#include "core/text_format.h"
#include "harness/unit/unit_case_file.h"

namespace {

std::string Field(TX87Operation operation, const TX87Outcome& o) {
  return (StoreBits(operation) == 0 && !StoresBcd(operation) ? "st(0) " : "result ") + UnitResultText(operation, o);
}

std::string Flags(std::uint16_t flags) {
  return std::string("IE DE PE C1 = ") + ((flags & X87Invalid) ? "1" : "0") + " " +
         ((flags & X87Denormal) ? "1" : "0") + " " + ((flags & X87Inexact) ? "1" : "0") + " " +
         ((flags & X87C1) ? "1" : "0");
}

const char* LoadMnemonic(TSweepWidth width) {
  return width == TSweepWidth::Extended ? "fldt" : width == TSweepWidth::Double ? "fldl" : "flds";
}

std::string WidthWord(TSweepWidth width) {
  return width == TSweepWidth::Extended ? "Extended" : width == TSweepWidth::Double ? "Double" : "Single";
}

// Little-endian layout: the significand's eight bytes come first, then the sign and exponent, as
// FLDT reads them. A Single keeps the low 32 bits of `bits`.
std::string OperandData(TSweepWidth width, const TCaseOperand& operand) {
  switch (width) {
    case TSweepWidth::Extended:
      return "        .quad   " + HexText(operand.bits, 16) + "\n        .short  " + HexText(operand.signExponent, 4) +
             "\n";
    case TSweepWidth::Double:
      return "        .quad   " + HexText(operand.bits, 16) + "\n";
    case TSweepWidth::Single:
      break;
  }
  return "        .long   " + HexText(operand.bits & 0xFFFFFFFF, 8) + "\n";
}

// Bits 8-9 give the precision and bits 10-11 the rounding: 0x037F has 3 and 0, so extended and
// nearest.
std::string ControlText(std::uint16_t cw) {
  static const char* precision[] = {"single", "reserved", "double", "extended"};
  static const char* rounding[] = {"nearest", "down", "up", "truncate"};
  return HexText(cw, 4) + " (precision " + precision[(cw >> 8) & 3] + ", rounding " + rounding[(cw >> 10) & 3] +
         ((cw & 1) ? ", every exception masked" : ", invalid operation unmasked") + ")";
}

}  // namespace

// The final newline is dropped; the empty() test comes first because back() needs a character.
std::string UnitReproducerHeader(const TUnitCase& c) {
  std::string text = UnitCaseFileHeader(c.operation, (c.controlWord >> 10) & 3);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string UnitReproducerLine(const TUnitCase& c) { return UnitCaseLine(c.operation, c.width, c.operand, c.expected); }

std::string UnitReproducerAssembly(const TUnitCase& c, TUnitKind kind) {
  const bool unmasked = (c.controlWord & 1) == 0;
  // These kinds depend on the registers under the operand, so the snippet fills two of them first.
  const bool stack = kind == TUnitKind::StackTop || kind == TUnitKind::StackTags || kind == TUnitKind::StackFault ||
                     kind == TUnitKind::StackRegisters;
  const unsigned bits = StoreBits(c.operation);
  std::string s;
  s += "# " + std::string(X87OperationName(c.operation)) + " of the " + WidthWord(c.width) + " " +
       UnitOperandText(c.width, c.operand) + ": " + std::string(UnitKindName(kind)) + " (" + c.source + ")\n";
  s += "# control word " + ControlText(c.controlWord) + ", MXCSR " + HexText(c.mxcsr, 4) + "\n";
  s += "        .data\n";
  s += "operand:\n" + OperandData(c.width, c.operand);
  s += "control:\n        .short  " + HexText(c.controlWord, 4) + "\n";
  s += "mxcsr:\n        .long   " + HexText(c.mxcsr, 4) + "\n";
  if (stack) s += "sentinel:\n        .quad   0xADF85458A2BB4A9A\n        .short  0xC000\n";
  if (c.staleFlags) s += "environment:\n        .zero   28\n";
  // Without store bits the result is ten bytes, the size of a register and of a packed BCD number
  // alike.
  s += "result:\n        .zero   " + std::to_string(bits ? bits / 8 : 10) + "\n";
  s += "        .text\n";
  s += "        fninit\n";
  if (stack)
    s += "        fldpi                   # the check keeps pi and -e below the operand\n        fldt    sentinel\n";
  s += "        fldcw   control\n";
  s += "        ldmxcsr mxcsr\n";
  // No instruction sets exception flags directly, so they are ORed into the status word of a
  // stored environment, at offset 4, and loaded back.
  if (c.staleFlags)
    s += "        fnstenv environment     # every exception flag left set\n"
         "        orw     $" +
         HexText(c.staleFlags, 4) +
         ", environment+4\n"
         "        fldenv  environment\n";
  s += "        " + std::string(LoadMnemonic(c.width)) + "    operand\n";
  const bool memory = bits || StoresBcd(c.operation);
  // The mnemonic is padded to eight columns; one of eight letters would leave no space, hence the
  // minimum of 1.
  if (memory)
    s += "        " + std::string(X87OperationMnemonic(c.operation)) +
         std::string(std::max<std::size_t>(1, 8 - X87OperationMnemonic(c.operation).size()), ' ') + "result\n";
  else if (c.operation == TX87Operation::Frndint)
    s += "        frndint\n";
  // FNSTSW does not wait, so it reads the status before a pending exception is delivered at FWAIT.
  s += "        fnstsw  %ax\n";
  if (unmasked) s += "        fwait                   # expected: SIGFPE here\n";
  if (!memory) s += "        fstpt   result\n";
  if (unmasked) {
    s += "# expected: SIGFPE at the next waiting instruction; see the detail for what was stored and popped\n";
  } else {
    // Flags set beforehand are sticky and join the expected ones; 0x23 keeps IE, DE and PE, those
    // that Flags prints.
    s +=
        "# expected: " + Field(c.operation, c.expected) + ", " + Flags(c.expected.flags | (c.staleFlags & 0x23)) + "\n";
    s += "# observed: " + Field(c.operation, c.observed) + ", " + Flags(c.observed.flags) + "\n";
  }
  // TOP is bits 11-13: 0x3000 gives 6.
  s += "# status word " + HexText(c.statusWord, 4) + " (TOP " + std::to_string((c.statusWord >> 11) & 7) + ")";
  if (!c.detail.empty()) s += "; " + c.detail;
  s += "\n";
  return s;
}
