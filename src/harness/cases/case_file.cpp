/*
 * Turns cases into text lines and those lines back into cases. Reading goes from a line to its
 * fields and then to a checked TFileCase; the errors thrown on the way don't know their place, so
 * ReadCaseFile catches them and puts the file's name and line number in front. The width has no
 * field of its own: the reader takes it from the operand's digit count. The header must be written
 * before any case line, because the rounding is accepted only on the first line.
 */
#include "harness/cases/case_file.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <istream>
#include <ostream>
#include <sstream>

#include "harness/cases/case_text.h"
#include "core/control_settings.h"
#include "core/errors.h"

namespace {

constexpr std::string_view RoundingHeader = "# rounding ";
constexpr unsigned InvalidBit = 0x10, InexactBit = 0x01;

// The bits as the reports show them, without the 0x.
std::string OperandField(const TFileCase& c) { return OperandBitsText(c.width, c.operand).substr(2); }

// Exactly the field's digits in hexadecimal, either case.
bool ParseHex(std::string_view field, std::uint64_t& value) {
  // Sixteen digits fill the 64 bits exactly, so a longer field is refused before it could
  // overflow.
  if (field.empty() || field.size() > 16) return false;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, 16);
  // from_chars succeeds on a valid start alone: "12G4" would give 0x12, so the end must be the
  // field's end too.
  return error == std::errc() && end == field.data() + field.size();
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ' || line[at] == '\t' || line[at] == '\r') {
      ++at;
      continue;
    }
    // The last field of a line may have no separator after it; min turns npos into the line's
    // length, which also ends the loop.
    const std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
    fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

TFileCase ParseCaseLine(std::string_view line) {
  const auto fields = Fields(line);
  if (fields.size() != 3)
    throw TWorkbenchError("expected three fields (operand, result, flags), found " + std::to_string(fields.size()));
  TFileCase c{};
  const std::string_view operand = fields[0];
  std::uint64_t value = 0;
  switch (operand.size()) {
    case 8: c.width = TSweepWidth::Single; break;
    case 16: c.width = TSweepWidth::Double; break;
    case 20: c.width = TSweepWidth::Extended; break;
    default:
      throw TWorkbenchError("the operand '" + std::string(operand) +
                        "' must have 8 (Single), 16 (Double) or 20 (Extended) hex digits");
  }
  std::uint64_t high = 0;
  // An Extended's 80 bits don't fit one integer: 3FFF8000000000000000 is read as high 0x3FFF and
  // value 0x8000000000000000. For the other widths high stays 0.
  const bool operandRead = c.width == TSweepWidth::Extended
                               ? ParseHex(operand.substr(0, 4), high) && ParseHex(operand.substr(4), value)
                               : ParseHex(operand, value);
  if (!operandRead) throw TWorkbenchError("the operand '" + std::string(operand) + "' is not hexadecimal");
  c.operand = {value, static_cast<std::uint16_t>(high)};
  std::uint64_t result = 0, flags = 0;
  if (fields[1].size() != 16 || !ParseHex(fields[1], result))
    throw TWorkbenchError("the result '" + std::string(fields[1]) + "' must have 16 hex digits");
  // Hexadecimal alone is not enough: 11 passes, while 20 sets a bit outside the two known flags
  // and is refused.
  if (fields[2].size() != 2 || !ParseHex(fields[2], flags) || (flags & ~std::uint64_t{InvalidBit | InexactBit}) != 0)
    throw TWorkbenchError("the flags '" + std::string(fields[2]) +
                      "' must be 2 hex digits of 10 (invalid) and 01 (inexact)");
  // The result's digits are the bits of a signed integer, so FFFFFFFFFFFFFFFE becomes -2.
  c.outcome = {static_cast<std::int64_t>(result), (flags & InvalidBit) != 0, (flags & InexactBit) != 0};
  return c;
}

}  // namespace

void WriteCaseFileHeader(std::ostream& out, const std::string& rounding) { out << RoundingHeader << rounding << '\n'; }

void WriteCaseLine(std::ostream& out, const TFileCase& c) {
  char tail[32];
  const unsigned flags = (c.outcome.invalid ? InvalidBit : 0) | (c.outcome.inexact ? InexactBit : 0);
  std::snprintf(tail, sizeof tail, " %016" PRIX64 " %02X\n", static_cast<std::uint64_t>(c.outcome.result), flags);
  out << OperandField(c) << tail;
}

TCaseFile ReadCaseFile(std::istream& in, const std::string& name) {
  TCaseFile file;
  std::string line;
  std::size_t number = 0;
  // `number` is captured by reference, so the message names the line being read when the error is
  // made.
  const auto lineError = [&](const std::string& what) { return TWorkbenchError(name + ":" + std::to_string(number) + ": " + what); };
  if (!std::getline(in, line)) throw TWorkbenchError(name + ": the file is empty");
  number = 1;
  // The name is compared whole, so a CRLF file's carriage return must go first; in case lines
  // Fields drops it as a separator.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const auto names = SettingNames(RoundingSettings);
  if (!line.starts_with(RoundingHeader) ||
      std::ranges::find(names, line.substr(RoundingHeader.size())) == names.end())
    throw lineError("the first line must be '# rounding nearest|down|up|truncate'");
  file.rounding = line.substr(RoundingHeader.size());
  while (std::getline(in, line)) {
    // Counted before blank lines are skipped, so that messages and `line` match the file's own
    // numbering.
    ++number;
    if (Fields(line).empty()) continue;
    try {
      file.cases.push_back(ParseCaseLine(line));
      file.cases.back().line = number;
    } catch (const TWorkbenchError& error) {
      throw lineError(error.what());
    }
  }
  // getline also ends the loop on a read failure, which must not pass for a shorter file.
  if (in.bad()) throw TWorkbenchError(name + ": cannot be read");
  return file;
}
