#include "harness/unit/unit_case_file.h"

#include <algorithm>
#include <charconv>
#include <istream>
#include <ostream>

#include "core/control_settings.h"
#include "core/errors.h"
#include "core/text_format.h"
#include "harness/unit/unit_check.h"

namespace {

constexpr std::string_view OperationHeader = "# operation ";
constexpr std::string_view RoundingHeader = "# rounding ";
constexpr unsigned InvalidBit = 0x10, InexactBit = 0x01, DenormalBit = 0x20, C1Bit = 0x40;

unsigned FileFlags(std::uint16_t flags) {
  return ((flags & X87Invalid) ? InvalidBit : 0) | ((flags & X87Inexact) ? InexactBit : 0) |
         ((flags & X87Denormal) ? DenormalBit : 0) | ((flags & X87C1) ? C1Bit : 0);
}

std::uint16_t ModelFlags(unsigned flags) {
  return static_cast<std::uint16_t>(((flags & InvalidBit) ? X87Invalid : 0) | ((flags & InexactBit) ? X87Inexact : 0) |
                                    ((flags & DenormalBit) ? X87Denormal : 0) | ((flags & C1Bit) ? X87C1 : 0));
}

bool ParseHex(std::string_view field, std::uint64_t& value) {
  if (field.empty() || field.size() > 16) return false;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, 16);
  return error == std::errc() && end == field.data() + field.size();
}

// An operand or an Extended result: 8, 16 or 20 digits.
bool ParseOperand(std::string_view field, TSweepWidth& width, TCaseOperand& operand) {
  std::uint64_t high = 0, low = 0;
  switch (field.size()) {
    case 8: width = TSweepWidth::Single; break;
    case 16: width = TSweepWidth::Double; break;
    case 20:
      width = TSweepWidth::Extended;
      if (!ParseHex(field.substr(0, 4), high)) return false;
      field = field.substr(4);
      break;
    default: return false;
  }
  if (!ParseHex(field, low)) return false;
  operand = {low, static_cast<std::uint16_t>(high)};
  return true;
}

std::string OperandText(TSweepWidth width, const TCaseOperand& operand) {
  switch (width) {
    case TSweepWidth::Extended: return HexDigits(operand.signExponent, 4) + HexDigits(operand.bits, 16);
    case TSweepWidth::Double: return HexDigits(operand.bits, 16);
    case TSweepWidth::Single: break;
  }
  return HexDigits(operand.bits & 0xFFFFFFFF, 8);
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ' || line[at] == '\t' || line[at] == '\r') {
      ++at;
      continue;
    }
    const std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
    fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

// A field as a message quotes it: at most 40 characters.
std::string Quoted(std::string_view field) {
  return "'" + std::string(field.substr(0, 40)) + (field.size() > 40 ? "...'" : "'");
}

}  // namespace

std::string UnitCaseFileName(TX87Operation operation, TSweepWidth width, unsigned rounding) {
  std::string name(X87OperationName(operation));
  std::ranges::transform(name, name.begin(), [](char c) { return c == ' ' ? '-' : static_cast<char>(std::tolower(c)); });
  return name + "-" + std::string(RoundWidthName(width)) + "-" + RoundingName(rounding) + ".txt";
}

void WriteUnitCaseFileHeader(std::ostream& out, TX87Operation operation, unsigned rounding) {
  out << OperationHeader << X87OperationName(operation) << '\n' << RoundingHeader << RoundingName(rounding) << '\n';
}

std::string UnitCaseLine(TX87Operation operation, TSweepWidth width, const TCaseOperand& operand,
                         const TX87Outcome& outcome) {
  const unsigned bits = StoreBits(operation);
  const std::string result =
      bits == 0 ? OperandText(TSweepWidth::Extended, {outcome.value.significand, outcome.value.signExponent})
                : HexDigits(static_cast<std::uint64_t>(outcome.stored) & (bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1),
                      static_cast<int>(bits / 4));
  return OperandText(width, operand) + " " + result + " " + HexDigits(FileFlags(outcome.flags), 2);
}

TUnitCaseFile ReadUnitCaseFile(std::istream& in, const std::string& name) {
  TUnitCaseFile file;
  std::string line;
  std::uint64_t number = 0;
  const auto fail = [&](const std::string& what) {
    return TWorkbenchError(name + ":" + std::to_string(number) + ": " + what);
  };
  const auto header = [&](std::string_view prefix, const char* expected) {
    if (!std::getline(in, line)) throw TWorkbenchError(name + ": " + (number == 0 ? "the file is empty" : "no rounding line"));
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.starts_with(prefix)) throw fail(std::string("the line must be '") + expected + "'");
    return line.substr(prefix.size());
  };
  const std::string operation = header(OperationHeader, "# operation FIST m16|...|FRNDINT");
  const std::optional<TX87Operation> known = X87OperationNamed(operation);
  if (!known) throw fail("unknown operation " + Quoted(operation));
  file.operation = *known;
  const std::string rounding = header(RoundingHeader, "# rounding nearest|down|up|truncate");
  const auto* at = std::ranges::find(RoundingSettings, rounding, &TControlSetting::name);
  if (at == RoundingSettings.end()) throw fail("unknown rounding " + Quoted(rounding));
  file.rounding = at->code;
  const unsigned bits = StoreBits(file.operation);
  while (std::getline(in, line)) {
    ++number;
    const auto fields = Fields(line);
    if (fields.empty()) continue;
    if (fields.size() != 3) throw fail("expected three fields (operand, result, flags), found " + std::to_string(fields.size()));
    TUnitFileCase c{};
    c.line = number;
    if (!ParseOperand(fields[0], c.width, c.operand))
      throw fail("the operand " + Quoted(fields[0]) + " must have 8, 16 or 20 hex digits");
    std::uint64_t value = 0, flags = 0;
    if (bits == 0) {
      TSweepWidth resultWidth{};
      TCaseOperand result;
      if (!ParseOperand(fields[1], resultWidth, result) || resultWidth != TSweepWidth::Extended)
        throw fail("the result " + Quoted(fields[1]) + " must be an Extended of 20 hex digits");
      c.outcome.value = ExtendedBitsOf(result);
    } else {
      if (fields[1].size() != bits / 4 || !ParseHex(fields[1], value))
        throw fail("the result " + Quoted(fields[1]) + " must have " + std::to_string(bits / 4) + " hex digits");
      // Sign-extended from the width, as the models give it.
      const unsigned unused = 64 - bits;
      c.outcome.stored = static_cast<std::int64_t>(value << unused) >> unused;
    }
    if (fields[2].size() != 2 || !ParseHex(fields[2], flags) ||
        (flags & ~std::uint64_t{InvalidBit | InexactBit | DenormalBit | C1Bit}) != 0)
      throw fail("the flags " + Quoted(fields[2]) + " must be 2 hex digits of 10 (IE), 01 (PE), 20 (DE), 40 (C1)");
    c.outcome.flags = ModelFlags(static_cast<unsigned>(flags));
    file.cases.push_back(c);
  }
  if (in.bad()) throw TWorkbenchError(name + ": cannot be read");
  return file;
}
