/*
 * Puts into words how a routine left the x87 unit, by comparing the control and status words
 * expected with those seen afterwards. A changed control word and a moved stack top are worded
 * separately and joined when both occur; after a fault, the fault's own message goes first.
 */
#include "harness/unit_watch.h"

#include <cstdio>

#include "core/errors.h"

namespace {

constexpr std::uint16_t StatusTop = 0x3800;
constexpr int TopShift = 11;
constexpr int StackSize = 8;

std::string Hex(std::uint16_t word) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(word));
  return text;
}

std::string Values(int count) { return std::to_string(count) + (count == 1 ? " value" : " values"); }

}  // namespace

std::string UnitChangeText(TUnitWatch watch, std::optional<std::uint16_t> faultControlWord) {
  // `watch` is a by-value copy, so this replacement stays local.
  if (faultControlWord) watch.seenControlWord = *faultControlWord;
  std::string text;
  if (watch.seenControlWord != watch.controlWord)
    text = "the routine changed the x87 control word from " + Hex(watch.controlWord) + " to " +
           Hex(watch.seenControlWord);
  const int before = (watch.statusWord & StatusTop) >> TopShift;
  const int after = (watch.seenStatusWord & StatusTop) >> TopShift;
  // A push decrements TOP; the stack holds eight registers, so more than four pushes read as pops.
  const int pushed = (before - after + StackSize) % StackSize;
  if (pushed != 0) {
    text += text.empty() ? "the routine " : " and ";
    // With TOP 0 before and 7 after, (0 - 7 + 8) % 8 = 1 value left; with 1 after, the result is
    // 7, read as 8 - 7 = 1 taken off.
    text += pushed <= StackSize / 2 ? "left " + Values(pushed) + " on the x87 register stack"
                                    : "took " + Values(StackSize - pushed) + " off the x87 register stack";
  }
  if (!faultControlWord) return text.empty() ? TX87FaultError().what() : text;
  return TX87FaultError().what() + (text.empty() ? "" : ", and " + text);
}
