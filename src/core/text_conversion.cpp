#include "core/text_conversion.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>

#include "core/errors.h"

namespace {

// Round to nearest, 64-bit precision, every exception masked: the word the text is read under.
constexpr std::uint16_t ConversionControlWord = 0x137F;

// Reading of exponent digits stops once the exponent's magnitude reaches this.
constexpr int ExponentDigitLimit = 500;

// The C locale, for reading and writing the normalised text with a point as separator.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

[[noreturn]] void RejectText(std::string_view text) {
  throw TWorkbenchError("'" + std::string(text) + "' is not a valid floating point value");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Checks the probe's grammar and rewrites the text as "[-]digits[.digits][e[-]exponent]" for
// strtold_l in the C locale. Returns false when the text does not follow the grammar.
bool NormaliseDecimalText(std::string_view text, std::string_view separator, std::string& out) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;

  out.clear();
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') out += '-';
    ++i;
  }

  std::string integerDigits;
  std::string fractionDigits;
  bool separatorSeen = false;
  while (i < n) {
    if (IsDigit(text[i])) {
      (separatorSeen ? fractionDigits : integerDigits) += text[i];
      ++i;
    } else if (!separatorSeen && text.substr(i).starts_with(separator)) {
      separatorSeen = true;
      i += separator.size();
    } else {
      break;
    }
  }
  if (integerDigits.empty() && fractionDigits.empty() && !separatorSeen) return false;
  out += integerDigits.empty() ? "0" : integerDigits;
  if (!fractionDigits.empty()) out += '.' + fractionDigits;

  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool negativeExponent = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      negativeExponent = text[i] == '-';
      ++i;
    }
    int exponent = 0;
    while (i < n && IsDigit(text[i]) && exponent < ExponentDigitLimit) {
      exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    out += 'e';
    if (negativeExponent) out += '-';
    out += std::to_string(exponent);
  }

  while (i < n && text[i] == ' ') ++i;
  return i == n;
}

// strtold_l under ConversionControlWord: glibc rounds by the loaded x87 rounding control, and
// with every exception masked an overflow gives infinity instead of a scaled result. The flags
// the conversion raised are cleared before the caller's word is loaded again, so that a flag its
// word unmasks cannot fault later.
// The same holds for strtod_l and strtof_l, which round once from the digits to their width.
template <typename T, typename Read>
T ReadRoundedToNearest(const std::string& text, Read read) {
  const locale_t c = CLocale();
  std::uint16_t saved;
  asm volatile("fnstcw %0\n\tfnclex\n\tfldcw %1" : "=m"(saved) : "m"(ConversionControlWord) : "memory");
  const T value = read(text.c_str(), nullptr, c);
  asm volatile("fnclex\n\tfldcw %0" : : "m"(saved) : "memory");
  return value;
}

long double StrToLongDoubleRoundedToNearest(const std::string& text) {
  return ReadRoundedToNearest<long double>(text, strtold_l);
}

// The normalised text of `text`, or the rejection.
std::string NormalisedOrRejected(std::string_view text, std::string_view decimalSeparator) {
  if (decimalSeparator.empty()) decimalSeparator = ".";
  std::string normalised;
  if (!NormaliseDecimalText(text, decimalSeparator, normalised)) RejectText(text);
  return normalised;
}

// Infinity from its exponent bits: an x87 comparison would raise the denormal flag for a
// denormal result.
bool IsInfinite(long double value) {
  unsigned char bytes[10];
  std::memcpy(bytes, &value, sizeof bytes);
  return ((bytes[9] & 0x7F) << 8 | bytes[8]) == 0x7FFF;  // strtold_l gives no NaN here
}

}  // namespace

std::string UserDecimalSeparator() {
  const locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
  if (user == static_cast<locale_t>(nullptr)) return ".";
  std::string separator = nl_langinfo_l(RADIXCHAR, user);
  freelocale(user);
  return separator.empty() ? "." : separator;
}

long double TextToExtended(std::string_view text, std::string_view decimalSeparator) {
  const long double value = StrToLongDoubleRoundedToNearest(NormalisedOrRejected(text, decimalSeparator));
  if (IsInfinite(value)) RejectText(text);  // overflow; underflow gives a denormal or zero
  return value;
}

namespace {

// The text read at the width of T by `read`, as its bits. Overflow gives infinity (HUGE_VAL),
// told from the exponent bits so that no comparison touches a flag.
template <typename T, typename Bits, typename Read>
Bits TextToBits(std::string_view text, std::string_view decimalSeparator, Read read, Bits exponentMask) {
  static_assert(sizeof(T) == sizeof(Bits));
  const T value = ReadRoundedToNearest<T>(NormalisedOrRejected(text, decimalSeparator), read);
  Bits bits;
  std::memcpy(&bits, &value, sizeof bits);
  if ((bits & exponentMask) == exponentMask) RejectText(text);
  return bits;
}

}  // namespace

std::uint64_t TextToDoubleBits(std::string_view text, std::string_view decimalSeparator) {
  return TextToBits<double>(text, decimalSeparator, strtod_l, std::uint64_t{0x7FF0000000000000});
}

std::uint32_t TextToSingleBits(std::string_view text, std::string_view decimalSeparator) {
  return TextToBits<float>(text, decimalSeparator, strtof_l, std::uint32_t{0x7F800000});
}

std::string ExtendedToGeneralText(long double value, std::string_view decimalSeparator) {
  // %.15Lg chooses scientific notation exactly when the decimal exponent is below -4 or 15 and
  // above, and drops trailing zeros; printf rounds the digits by the loaded rounding control.
  // The value is classified from the text, not by x87 comparisons that could raise flags.
  char buffer[64];
  const locale_t previous = uselocale(CLocale());
  std::snprintf(buffer, sizeof buffer, "%.15Lg", value);
  uselocale(previous);
  const std::string printed = buffer;

  if (printed.ends_with("nan")) return "NAN";
  if (printed == "inf") return "INF";
  if (printed == "-inf") return "-INF";
  if (printed == "-0") return "0";

  // The exponent in the classic style: "E", a minus sign only when negative, no leading zeros.
  std::string mantissa = printed;
  std::string exponent;
  if (const auto e = printed.find('e'); e != std::string::npos) {
    mantissa = printed.substr(0, e);
    const char sign = printed[e + 1];
    std::size_t digits = e + 2;
    while (digits + 1 < printed.size() && printed[digits] == '0') ++digits;
    exponent = std::string("E") + (sign == '-' ? "-" : "") + printed.substr(digits);
  }
  if (const auto point = mantissa.find('.'); point != std::string::npos) {
    mantissa.replace(point, 1, decimalSeparator);
  }
  return mantissa + exponent;
}

std::string Int64ToText(std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}
