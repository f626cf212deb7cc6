// One case line, as the case files of validate and of the unit check hold it: an operand, a
// result and flags, each in hexadecimal, separated by spaces or tabs:
//
//   3FF8000000000000 0000000000000002 01
//
// The operand's digit count gives its width: 8 for a Single, 16 for a Double, 20 for an Extended
// (four of sign and exponent, then sixteen of significand). The flags have 2 digits: 10 for
// invalid and 01 for inexact (precision), and the unit's files add 20 (denormal operand) and 40
// (C1, rounded up). A file's head names its rounding in a line "# rounding NAME".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/width.h"
#include "harness/cases/case_operand.h"

inline constexpr unsigned CaseInvalidFlag = 0x10, CaseInexactFlag = 0x01;
inline constexpr unsigned CaseDenormalFlag = 0x20, CaseC1Flag = 0x40;

inline constexpr std::string_view RoundingKey = "# rounding ";

// The value of each byte as a hex digit, either case; 16 for a byte that is none.
inline constexpr std::array<std::uint8_t, 256> HexDigitValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(16);
  for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 6; ++i) values['a' + i] = values['A' + i] = static_cast<std::uint8_t>(10 + i);
  return values;
}();

// `digits` (at most 16) hex digits at `at`; false if one is not a hex digit.
inline bool ReadFixedHex(const char* at, std::size_t digits, std::uint64_t& value) {
  std::uint64_t v = 0;
  unsigned bad = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const std::uint8_t digit = HexDigitValues[static_cast<unsigned char>(at[i])];
    bad |= digit;
    v = v << 4 | (digit & 15);
  }
  value = v;
  return bad < 16;
}

// The whole field as 1 to 16 hex digits, no prefix.
inline bool ReadHex(std::string_view field, std::uint64_t& value) {
  return !field.empty() && field.size() <= 16 && ReadFixedHex(field.data(), field.size(), value);
}

// The operand's digits at its width, and the width of an operand of `digits` digits.
std::size_t OperandDigits(TSweepWidth width);
std::optional<TSweepWidth> WidthOfOperandDigits(std::size_t digits);

// An operand field of 8, 16 or 20 hex digits, its width from their count; false for any other.
bool ReadOperandHex(std::string_view field, TSweepWidth& width, TCaseOperand& operand);

// The operand's hex digits at its width, no prefix; with "0x", the text of its bits in reports
// and JSON. ReadOperandBits reads that text back at a width known (false for any other text).
std::string OperandHex(TSweepWidth width, const TCaseOperand& operand);
std::string OperandBitsText(TSweepWidth width, const TCaseOperand& operand);
bool ReadOperandBits(std::string_view text, TSweepWidth width, TCaseOperand& operand);

// Writes `digits` upper-case hex digits of `value` at `at`; returns their end.
inline char* PutHex(char* at, std::uint64_t value, int digits) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  for (int i = digits - 1; i >= 0; --i) {
    at[i] = Digits[value & 15];
    value >>= 4;
  }
  return at + digits;
}

// A space, a tab or the carriage return of a CRLF line end: what separates fields.
inline bool IsFieldSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The line's fields: the first into.size() of them put in `into`; returns how many it has.
std::size_t SplitFields(std::string_view line, std::span<std::string_view> into);

// A field of a file shown in a message: quoted, cut after 64 characters with "...", each byte
// that is not printable ASCII (and the backslash) escaped as \xHH (\\), so that no control
// character of a damaged file reaches the terminal.
std::string QuotedField(std::string_view field);
