/*
 * Changes the x87 control word by read-modify-write and keeps DefaultControlWord in step with what
 * WriteControlWord loads. StartupInitialise loads that variable after FNINIT, so a
 * reinitialisation brings back the last settings written, not the start-up ones.
 */
#include "core/control_word.h"

extern "C" {
std::uint16_t DefaultControlWord = StartupControlWord;
}

void StartupInitialise() { asm volatile("fninit\n\tfldcw %0" : : "m"(DefaultControlWord) : "memory"); }

std::uint16_t ReadControlWord() {
  std::uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

void LoadControlWord(std::uint16_t cw) {
  // FNCLEX before FLDCW: loading a word that unmasks a pending exception must not raise it.
  asm volatile("fnclex\n\tfldcw %0" : : "m"(cw) : "memory");
}

void WriteControlWord(std::uint16_t cw) {
  DefaultControlWord = cw;
  LoadControlWord(cw);
}

namespace {

unsigned ApplyField(std::uint16_t mask, unsigned shift, unsigned code) {
  const std::uint16_t old = ReadControlWord();
  // The mask cuts off bits of code outside the field. Rounding code 2 on 0x1332 gives 0x1332 |
  // 0x0800 = 0x1B32, and the old code 0 is returned.
  const auto field = static_cast<std::uint16_t>((code << shift) & mask);
  WriteControlWord(static_cast<std::uint16_t>((old & ~mask) | field));
  return (old & mask) >> shift;
}

}  // namespace

unsigned ApplyRoundingControl(unsigned code) { return ApplyField(RoundingControlMask, 10, code); }

unsigned ApplyPrecisionControl(unsigned code) { return ApplyField(PrecisionControlMask, 8, code); }

std::uint16_t ReadStatusWord() {
  std::uint16_t sw;
  asm volatile("fnstsw %0" : "=am"(sw));
  return sw;
}

bool UnmaskedExceptionPending() { return (ReadStatusWord() & ~ReadControlWord() & ExceptionMaskBits) != 0; }
