/*
 * Converts operands to and from hexadecimal, splits lines into fields and makes damaged fields
 * printable. An operand's digit count stands for its width, so OperandDigits and
 * WidthOfOperandDigits must stay inverse to each other. The readers don't throw: they return false
 * or nullopt, and the caller words the error.
 */
#include "harness/cases/case_line.h"

std::size_t OperandDigits(TSweepWidth width) {
  switch (width) {
    case TSweepWidth::Extended:
      return 20;
    case TSweepWidth::Double:
      return 16;
    case TSweepWidth::Single:
      break;
  }
  return 8;
}

std::optional<TSweepWidth> WidthOfOperandDigits(std::size_t digits) {
  switch (digits) {
    case 8:
      return TSweepWidth::Single;
    case 16:
      return TSweepWidth::Double;
    case 20:
      return TSweepWidth::Extended;
    default:
      return std::nullopt;
  }
}

bool ReadOperandHex(std::string_view field, TSweepWidth& width, TCaseOperand& operand) {
  const std::optional<TSweepWidth> found = WidthOfOperandDigits(field.size());
  if (!found) return false;
  std::uint64_t high = 0, low = 0;
  // An Extended's four digits of sign and exponent come first.
  const std::size_t highDigits = field.size() > 16 ? field.size() - 16 : 0;
  // With 8 or 16 digits highDigits is 0: ReadFixedHex then reads nothing, succeeds and leaves high
  // at 0.
  if (!ReadFixedHex(field.data(), highDigits, high) || !ReadHex(field.substr(highDigits), low)) return false;
  width = *found;
  operand = {low, static_cast<std::uint16_t>(high)};
  return true;
}

std::string OperandHex(TSweepWidth width, const TCaseOperand& operand) {
  // Room for the longest operand, 4 + 16 digits, with no terminator: the string is built from the
  // range up to `end`.
  char text[20];
  char* end = text;
  switch (width) {
    case TSweepWidth::Extended:
      end = PutHex(PutHex(end, operand.signExponent, 4), operand.bits, 16);
      break;
    case TSweepWidth::Double:
      end = PutHex(end, operand.bits, 16);
      break;
    case TSweepWidth::Single:
      end = PutHex(end, operand.bits & 0xFFFFFFFFu, 8);
      break;
  }
  return {text, end};
}

std::string OperandBitsText(TSweepWidth width, const TCaseOperand& operand) {
  return "0x" + OperandHex(width, operand);
}

bool ReadOperandBits(std::string_view text, TSweepWidth width, TCaseOperand& operand) {
  TSweepWidth read{};
  // Text of another width gives false after `operand` was already overwritten, so its value counts
  // only on true.
  return text.starts_with("0x") && ReadOperandHex(text.substr(2), read, operand) && read == width;
}

std::size_t SplitFields(std::string_view line, std::span<std::string_view> into) {
  std::size_t found = 0, at = 0;
  while (at < line.size()) {
    if (IsFieldSpace(line[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < line.size() && !IsFieldSpace(line[end])) ++end;
    // Fields beyond the span are counted but not stored: with room for three, a line of four
    // returns 4, which tells the caller it is too long.
    if (found < into.size()) into[found] = line.substr(at, end - at);
    ++found;
    at = end;
  }
  return found;
}

std::string QuotedField(std::string_view field) {
  constexpr std::size_t Shown = 64;
  std::string text = "'";
  for (const char c : field.substr(0, Shown)) {
    // Where char is signed, a byte such as 0xE9 would be negative and index outside the digits.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      text += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      text += "\\x";
      text.append(1, "0123456789ABCDEF"[byte >> 4]).append(1, "0123456789ABCDEF"[byte & 15]);
    }
  }
  // The limit counts the field's bytes before escaping, so the quoted text can be longer than 64
  // characters.
  if (field.size() > Shown) text += "...";
  return text + "'";
}
