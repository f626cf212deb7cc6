/*
 * Detects and words the changes that a stretch of calls leaves in the x87 unit. StartUnitWatch
 * takes a baseline, UnitChangedSince stores the current words beside it and compares, and
 * UnitChangeText builds its sentence from both pairs, so the seen words must be filled in first.
 */
#include "core/unit_watch.h"

#include "core/control_word.h"
#include "core/errors.h"
#include "core/text_format.h"

namespace {

constexpr std::uint16_t StatusTop = 0x3800;
constexpr std::uint16_t StatusStackFault = 0x0040;
constexpr std::uint16_t StatusC1 = 0x0200;
constexpr int TopShift = 11;
constexpr int StackSize = 8;

std::string Values(int count) { return std::to_string(count) + (count == 1 ? " value" : " values"); }

}  // namespace

TUnitWatch StartUnitWatch() {
  const std::uint16_t controlWord = ReadControlWord(), statusWord = ReadStatusWord();
  return {controlWord, statusWord, controlWord, statusWord};
}

bool UnitChangedSince(TUnitWatch& watch) {
  watch.seenControlWord = ReadControlWord();
  watch.seenStatusWord = ReadStatusWord();
  // Worked out from the words just stored, so the result and the later text rest on one reading.
  const bool pending = (watch.seenStatusWord & ~watch.seenControlWord & ExceptionMaskBits) != 0;
  return watch.seenControlWord != watch.controlWord || ((watch.seenStatusWord ^ watch.statusWord) & StatusTop) != 0 ||
         pending;
}

std::string UnitChangeText(TUnitWatch watch, std::optional<TFaultWords> fault) {
  const bool stackFault = fault && (fault->statusWord & StatusStackFault) != 0;
  if (fault) watch.seenControlWord = fault->controlWord;
  // Equal status words make pushed 0 below, leaving only the control word to add to the text.
  if (stackFault) watch.seenStatusWord = watch.statusWord;
  std::string text;
  if (watch.seenControlWord != watch.controlWord)
    text = "the routine changed the x87 control word from " + HexText(watch.controlWord, 4) + " to " +
           HexText(watch.seenControlWord, 4);
  // From TOP 0 one push gives 7, and (0 - 7 + 8) % 8 = 1 left; one pop gives 1, so pushed is 7 and
  // 8 - 7 = 1 taken.
  const int before = (watch.statusWord & StatusTop) >> TopShift;
  const int after = (watch.seenStatusWord & StatusTop) >> TopShift;
  // A push decrements TOP; the stack holds eight registers, so more than four pushes read as pops.
  const int pushed = (before - after + StackSize) % StackSize;
  if (pushed != 0) {
    text += text.empty() ? "the routine " : " and ";
    text += pushed <= StackSize / 2 ? "left " + Values(pushed) + " on the x87 register stack"
                                    : "took " + Values(StackSize - pushed) + " off the x87 register stack";
  }
  if (!fault) return text.empty() ? TX87FaultError().what() : text;
  // On a stack fault, C1 set means overflow and C1 clear means underflow.
  const std::string first = !stackFault ? TX87FaultError().what()
                            : (fault->statusWord & StatusC1) != 0
                                ? "the routine left values on the x87 register stack until it overflowed"
                                : "the routine took values off the empty x87 register stack";
  if (text.empty()) return first;
  // After a stack fault, first already names the routine, so the same opening words are cut from
  // the control-word clause.
  return first + ", and " + (stackFault ? text.substr(std::string("the routine ").size()) : text);
}
