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
#include <cstring>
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

// The fast path of the lines as this program writes them: eight hex digits at `at`, the first the
// most significant, decoded a byte a lane at once (the digits' byte ranges checked in parallel:
// bytes below 0x80, with bit 5 set letters fold to lower case); false if one is not a hex digit.
inline bool ReadHex8(const char* at, std::uint64_t& value) {
  constexpr std::uint64_t Ones = 0x0101010101010101u, High = 0x8080808080808080u;
  std::uint64_t w;
  std::memcpy(&w, at, 8);
  const std::uint64_t v = w | 0x2020202020202020u;
  // Per byte x < 0x80: x >= c sets its 0x80 in x + (0x80 - c); x <= c clears it in x + (0x7F - c).
  const auto atLeast = [&](unsigned c) { return (v + (0x80 - c) * Ones) & High; };
  const auto atMost = [&](unsigned c) { return ~(v + (0x7F - c) * Ones) & High; };
  const std::uint64_t digit = atLeast('0') & atMost('9'), letter = atLeast('a') & atMost('f');
  if ((w & High) != 0 || (digit | letter) != High) return false;
  std::uint64_t x = (v & 0x0F0F0F0F0F0F0F0Fu) + (letter >> 7) * 9;          // each byte its digit's value
  x = ((x & 0x000F000F000F000Fu) << 4) | ((x & 0x0F000F000F000F00u) >> 8);  // pairs in the low bytes
  value = (x & 0xFF) << 24 | ((x >> 16) & 0xFF) << 16 | ((x >> 32) & 0xFF) << 8 | ((x >> 48) & 0xFF);
  return true;
}

// Sixteen hex digits at `at`, as ReadHex8 reads eight.
inline bool ReadHex16(const char* at, std::uint64_t& value) {
  std::uint64_t high, low;
  if (!ReadHex8(at, high) || !ReadHex8(at + 8, low)) return false;
  value = high << 32 | low;
  return true;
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
