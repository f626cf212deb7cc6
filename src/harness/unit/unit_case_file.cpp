/*
 * Writes unit cases as lines of text and reads them back. A file's two head lines give the
 * operation and the rounding, and the operation decides whether a result is an integer of a fixed
 * number of digits or an Extended, so the reader must have the head before any case. Reader and
 * writer share the head prefixes and a pair of mappings between the model's x87 flag bits and the
 * flag bits of the file.
 */
#include "harness/unit/unit_case_file.h"

#include <algorithm>
#include <array>
#include <istream>
#include <ostream>

#include "core/control_settings.h"
#include "core/errors.h"
#include "core/text_format.h"
#include "harness/cases/case_line.h"
#include "harness/unit/unit_check.h"

namespace {

constexpr std::string_view OperationHeader = "# operation ";
// Keeps the four flags a file can hold and drops any other bit of the model's flags.
unsigned FileFlags(std::uint16_t flags) {
  return ((flags & X87Invalid) ? CaseInvalidFlag : 0) | ((flags & X87Inexact) ? CaseInexactFlag : 0) |
         ((flags & X87Denormal) ? CaseDenormalFlag : 0) | ((flags & X87C1) ? CaseC1Flag : 0);
}

// The inverse of FileFlags. ReadUnitCaseFile rejects other bits first, so nothing read is lost
// here.
std::uint16_t ModelFlags(unsigned flags) {
  return static_cast<std::uint16_t>(
      ((flags & CaseInvalidFlag) ? X87Invalid : 0) | ((flags & CaseInexactFlag) ? X87Inexact : 0) |
      ((flags & CaseDenormalFlag) ? X87Denormal : 0) | ((flags & CaseC1Flag) ? X87C1 : 0));
}

}  // namespace

std::string UnitCaseFileName(TX87Operation operation, TSweepWidth width, unsigned rounding) {
  std::string name(X87OperationName(operation));
  // The space between mnemonic and operand becomes a hyphen, so the file name has no blank in it.
  std::ranges::transform(name, name.begin(),
                         [](char c) { return c == ' ' ? '-' : static_cast<char>(std::tolower(c)); });
  return name + "-" + std::string(RoundWidthName(width)) + "-" + RoundingName(rounding) + ".txt";
}

std::string UnitCaseFileHeader(TX87Operation operation, unsigned rounding) {
  return std::string(OperationHeader) + std::string(X87OperationName(operation)) + '\n' + std::string(RoundingKey) +
         RoundingName(rounding) + '\n';
}

void WriteUnitCaseFileHeader(std::ostream& out, TX87Operation operation, unsigned rounding) {
  out << UnitCaseFileHeader(operation, rounding);
}

std::string UnitCaseLine(TX87Operation operation, TSweepWidth width, const TCaseOperand& operand,
                         const TX87Outcome& outcome) {
  const unsigned bits = StoreBits(operation);
  // With no store width the result is the 80-bit value. Otherwise the signed integer is cut to its
  // width: -32768 stored by an m16 gives 8000, not sixteen digits. 64 bits need a mask of their
  // own, as a shift by 64 is undefined.
  const std::string result =
      bits == 0 ? OperandHex(TSweepWidth::Extended, {outcome.value.significand, outcome.value.signExponent})
                : HexDigits(static_cast<std::uint64_t>(outcome.stored) &
                                (bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1),
                            static_cast<int>(bits / 4));
  return OperandHex(width, operand) + " " + result + " " + HexDigits(FileFlags(outcome.flags), 2);
}

TUnitCaseFile ReadUnitCaseFile(std::istream& in, const std::string& name) {
  TUnitCaseFile file;
  std::string line;
  std::uint64_t number = 0;
  // `number` is captured by reference, so the message names the line being read when it is called.
  const auto fail = [&](const std::string& what) {
    return TWorkbenchError(name + ":" + std::to_string(number) + ": " + what);
  };
  // Reads the next head line and returns what follows the prefix. A `number` still at 0 means that
  // not even the first line was there. The carriage return of a CRLF file is dropped, or it would
  // become part of the name looked up.
  const auto header = [&](std::string_view prefix, const char* expected) {
    if (!std::getline(in, line))
      throw TWorkbenchError(name + ": " + (number == 0 ? "the file is empty" : "no rounding line"));
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.starts_with(prefix)) throw fail(std::string("the line must be '") + expected + "'");
    return line.substr(prefix.size());
  };
  const std::string operation = header(OperationHeader, "# operation FIST m16|...|FRNDINT");
  const std::optional<TX87Operation> known = X87OperationNamed(operation);
  if (!known) throw fail("unknown operation " + QuotedField(operation));
  file.operation = *known;
  const std::string rounding = header(RoundingKey, "# rounding nearest|down|up|truncate");
  const auto* at = std::ranges::find(RoundingSettings, rounding, &TControlSetting::name);
  if (at == RoundingSettings.end()) throw fail("unknown rounding " + QuotedField(rounding));
  file.rounding = at->code;
  const unsigned bits = StoreBits(file.operation);
  while (std::getline(in, line)) {
    ++number;
    std::array<std::string_view, 3> fields;
    const std::size_t found = SplitFields(line, fields);
    if (found == 0) continue;
    if (found != 3) throw fail("expected three fields (operand, result, flags), found " + std::to_string(found));
    TUnitFileCase c{};
    c.line = number;
    // The number of digits gives the width, line by line, so one file may mix widths;
    // UnitItemsFromFolder separates them.
    if (!ReadOperandHex(fields[0], c.width, c.operand))
      throw fail("the operand " + QuotedField(fields[0]) + " must have 8, 16 or 20 hex digits");
    std::uint64_t value = 0, flags = 0;
    if (bits == 0) {
      TSweepWidth resultWidth{};
      TCaseOperand result;
      if (!ReadOperandHex(fields[1], resultWidth, result) || resultWidth != TSweepWidth::Extended)
        throw fail("the result " + QuotedField(fields[1]) + " must be an Extended of 20 hex digits");
      c.outcome.value = ExtendedBitsOf(result);
    } else {
      // The digits must fill the store's width exactly, 4 for an m16, so leading zeros cannot be
      // left out.
      if (fields[1].size() != bits / 4 || !ReadHex(fields[1], value))
        throw fail("the result " + QuotedField(fields[1]) + " must have " + std::to_string(bits / 4) + " hex digits");
      // Sign-extended from the width, as the models give it.
      const unsigned unused = 64 - bits;
      // For an m16, 8000 is shifted up by 48 to the top of the word and back down with its sign,
      // giving -32768. For 64 bits the shift is 0 and the value stays.
      c.outcome.stored = static_cast<std::int64_t>(value << unused) >> unused;
    }
    if (fields[2].size() != 2 || !ReadHex(fields[2], flags) ||
        (flags & ~std::uint64_t{CaseInvalidFlag | CaseInexactFlag | CaseDenormalFlag | CaseC1Flag}) != 0)
      throw fail("the flags " + QuotedField(fields[2]) + " must be 2 hex digits of 10 (IE), 01 (PE), 20 (DE), 40 (C1)");
    c.outcome.flags = ModelFlags(static_cast<unsigned>(flags));
    file.cases.push_back(c);
  }
  // getline ends the loop at a read error as at the end of the file; without this test a file cut
  // short would pass as complete.
  if (in.bad()) throw TWorkbenchError(name + ": cannot be read");
  return file;
}
