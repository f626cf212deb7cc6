// The C library's formatting for the image: snprintf and vsnprintf with the conversions the
// check's texts use (integers of every length in decimal, hexadecimal and octal, characters,
// strings, pointers, and fixed-point %f for figures), and the character classes of <cctype>.
// Flags '-', '0', '+', ' ' and '#', a width and a precision, each a number or '*'.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace {

// Counts every character put but stores only those that fit, keeping one place for the closing
// zero. With size 4 and the text abcdef it stores abc, and Finish puts the zero at index 3 and
// returns 6, the length of the whole text, as snprintf promises. With size 0 the buffer is never
// touched.
class TOutput {
 public:
  TOutput(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {}
  void Put(char c) {
    if (size_ != 0 && written_ + 1 < size_) buffer_[written_] = c;
    ++written_;
  }
  // A negative count puts nothing; Field relies on this when a text is longer than its width.
  void Repeat(char c, int count) {
    for (int i = 0; i < count; ++i) Put(c);
  }
  int Finish() {
    if (size_ != 0) buffer_[written_ < size_ ? written_ : size_ - 1] = '\0';
    return static_cast<int>(written_);
  }

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t written_ = 0;
};

struct TConversion {
  bool left = false, zero = false, plus = false, space = false, alternate = false;
  // A negative precision means none was given, which differs from 0: Integer, Fixed and %s then
  // use their defaults.
  int width = 0, precision = -1;
};

// A field: sign or prefix, then digits, padded to the width.
void Field(TOutput& out, const TConversion& conversion, const char* prefix, const char* digits, int length, int zeros) {
  int prefixLength = 0;
  while (prefix[prefixLength]) ++prefixLength;
  // Spaces go before the prefix, padding zeros between it and the digits: -5 in %04d has a padding
  // of 2 and gives -005. '-' wins over '0', since zeros after the digits would change the number.
  const int padding = conversion.width - prefixLength - zeros - length;
  if (!conversion.left && !conversion.zero) out.Repeat(' ', padding);
  for (int i = 0; i < prefixLength; ++i) out.Put(prefix[i]);
  if (!conversion.left && conversion.zero) out.Repeat('0', padding);
  out.Repeat('0', zeros);
  for (int i = 0; i < length; ++i) out.Put(digits[i]);
  if (conversion.left) out.Repeat(' ', padding);
}

void Integer(TOutput& out, TConversion conversion, std::uint64_t magnitude, bool negative, unsigned base, bool upper) {
  // The longest case is 64 bits in octal, 22 digits. They come out lowest first and are turned
  // round below.
  char digits[24];
  int length = 0;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  for (std::uint64_t v = magnitude; v != 0; v /= base) digits[length++] = set[v % base];
  // The loop gives no digit for zero, so one is added here. With an explicit precision the count
  // of zeros below supplies them, and a precision of 0 prints none, as the C standard has it.
  if (conversion.precision < 0 && magnitude == 0) digits[length++] = '0';
  for (int i = 0; i < length / 2; ++i) {
    const char t = digits[i];
    digits[i] = digits[length - 1 - i];
    digits[length - 1 - i] = t;
  }
  const char* prefix = negative ? "-" : conversion.plus ? "+" : conversion.space ? " " : "";
  if (conversion.alternate && magnitude != 0) prefix = base == 16 ? (upper ? "0X" : "0x") : base == 8 ? "0" : prefix;
  const int zeros = conversion.precision > length ? conversion.precision - length : 0;
  // A precision sets the least number of digits itself, so '0' no longer counts: %08.3d of 5
  // prints five spaces and 005.
  if (conversion.precision >= 0) conversion.zero = false;
  Field(out, conversion, prefix, digits, length, zeros);
}

// Fixed point with `precision` decimals (6 by default), rounded to nearest: what the figures here
// need. Values beyond 2^64 print as "inf"-like overflow marks are not met by this check.
void Fixed(TOutput& out, TConversion conversion, long double value) {
  const bool negative = value < 0;
  if (negative) value = -value;
  // With 18 decimals at most, the scaled fraction stays below 2^64 and can be held in decimals.
  const int precision = conversion.precision < 0 ? 6 : (conversion.precision > 18 ? 18 : conversion.precision);
  // NaN is the one value unequal to itself. The limit lies just under 2^64, about 1.84e19, so
  // whole can hold what passes.
  if (value != value || value > 1.8e19L) {
    Field(out, conversion, negative ? "-" : "", value != value ? "nan" : "inf", 3, 0);
    return;
  }
  long double scale = 1;
  for (int i = 0; i < precision; ++i) scale *= 10;
  std::uint64_t whole = static_cast<std::uint64_t>(value);
  // The added half makes the cut to an integer round to nearest. 0.999 with two decimals becomes
  // 99.9 + 0.5 = 100.4, cut to 100, which has reached the scale: the carry below makes it 1.00.
  long double fraction = (value - static_cast<long double>(whole)) * scale + 0.5L;
  std::uint64_t decimals = static_cast<std::uint64_t>(fraction);
  if (static_cast<long double>(decimals) >= scale) {
    decimals -= static_cast<std::uint64_t>(scale);
    ++whole;
  }
  char digits[48];
  int length = 0;
  char reversed[24];
  int n = 0;
  for (std::uint64_t v = whole; v != 0 || n == 0; v /= 10) reversed[n++] = static_cast<char>('0' + v % 10);
  while (n) digits[length++] = reversed[--n];
  if (precision > 0 || conversion.alternate) digits[length++] = '.';
  // Filled from the last place backwards, which keeps the leading zeros: decimals of 5 at
  // precision 3 gives 005.
  for (int i = precision - 1; i >= 0; --i) {
    digits[length + i] = static_cast<char>('0' + decimals % 10);
    decimals /= 10;
  }
  length += precision;
  Field(out, conversion, negative ? "-" : conversion.plus ? "+" : conversion.space ? " " : "", digits, length, 0);
}

}  // namespace

extern "C" {

int vsnprintf(char* buffer, std::size_t size, const char* format, va_list arguments) {
  TOutput out(buffer, size);
  for (const char* f = format; *f; ++f) {
    if (*f != '%') {
      out.Put(*f);
      continue;
    }
    TConversion conversion;
    // '0' is a flag only before the width: in %10d the 1 ends this loop, and the 0 is read as a
    // digit of the width.
    for (++f;; ++f) {
      if (*f == '-')
        conversion.left = true;
      else if (*f == '0')
        conversion.zero = true;
      else if (*f == '+')
        conversion.plus = true;
      else if (*f == ' ')
        conversion.space = true;
      else if (*f == '#')
        conversion.alternate = true;
      else
        break;
    }
    if (*f == '*') {
      conversion.width = va_arg(arguments, int);
      if (conversion.width < 0) {
        conversion.left = true;
        conversion.width = -conversion.width;
      }
      ++f;
    } else {
      while (*f >= '0' && *f <= '9') conversion.width = conversion.width * 10 + (*f++ - '0');
    }
    if (*f == '.') {
      ++f;
      conversion.precision = 0;
      if (*f == '*') {
        conversion.precision = va_arg(arguments, int);
        ++f;
      } else {
        while (*f >= '0' && *f <= '9') conversion.precision = conversion.precision * 10 + (*f++ - '0');
      }
    }
    int longs = 0;  // 'l' counts one, "ll", 'j', 'z' and 't' count as 64 bits on i386 where needed
    bool longDouble = false;
    // The length decides which type va_arg takes; a wrong one would misread this argument and
    // could shift those after it. 'h' changes nothing, since char and short arrive promoted to
    // int.
    for (;; ++f) {
      if (*f == 'l')
        ++longs;
      else if (*f == 'j')
        longs = 2;
      else if (*f == 'z' || *f == 't')
        longs = sizeof(std::size_t) == 8 ? 2 : 1;
      else if (*f == 'h') {
      } else if (*f == 'L')
        longDouble = true;
      else
        break;
    }
    const char c = *f;
    // A format that ends within a conversion stops here; the loop's ++f would otherwise step past
    // the terminator.
    if (c == '\0') break;
    switch (c) {
      case 'd':
      case 'i': {
        const std::int64_t v = longs >= 2   ? va_arg(arguments, long long)
                               : longs == 1 ? va_arg(arguments, long)
                                            : va_arg(arguments, int);
        // Negating as unsigned also works for the lowest 64-bit value, whose magnitude does not
        // fit in int64_t.
        Integer(out, conversion, v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v), v < 0, 10,
                false);
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        const std::uint64_t v = longs >= 2   ? va_arg(arguments, unsigned long long)
                                : longs == 1 ? va_arg(arguments, unsigned long)
                                             : va_arg(arguments, unsigned);
        Integer(out, conversion, v, false, c == 'u' ? 10 : c == 'o' ? 8 : 16, c == 'X');
        break;
      }
      case 'p': {
        // The 0x comes from the '#' flag, which Integer ignores for zero, so a null pointer prints
        // as a plain 0.
        conversion.alternate = true;
        Integer(out, conversion, reinterpret_cast<std::uintptr_t>(va_arg(arguments, void*)), false, 16, false);
        break;
      }
      case 'c': {
        const char one = static_cast<char>(va_arg(arguments, int));
        Field(out, conversion, "", &one, 1, 0);
        break;
      }
      case 's': {
        const char* text = va_arg(arguments, const char*);
        if (!text) text = "(null)";
        int length = 0;
        while (text[length] && (conversion.precision < 0 || length < conversion.precision)) ++length;
        conversion.zero = false;
        Field(out, conversion, "", text, length, 0);
        break;
      }
      case 'f':
      case 'F':
      case 'e':
      case 'g':
      case 'G':
        // %e and %g are printed fixed: no text of the image asks for them.
        Fixed(out, conversion, longDouble ? va_arg(arguments, long double) : va_arg(arguments, double));
        break;
      default:
        // %% ends up here and prints its second '%'. An unknown letter prints itself and takes no
        // argument.
        out.Put(c);
    }
  }
  return out.Finish();
}

int snprintf(char* buffer, std::size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int n = vsnprintf(buffer, size, format, arguments);
  va_end(arguments);
  return n;
}

int sprintf(char* buffer, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // The bound is not the buffer's size, which is unknown here: the caller must bring room for the
  // whole text and its closing zero.
  const int n = vsnprintf(buffer, static_cast<std::size_t>(-1) / 2, format, arguments);
  va_end(arguments);
  return n;
}

// These functions compare ASCII ranges and read no table, so a negative int may be passed and is
// in no class.
int isspace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
int isdigit(int c) { return c >= '0' && c <= '9'; }
int isupper(int c) { return c >= 'A' && c <= 'Z'; }
int islower(int c) { return c >= 'a' && c <= 'z'; }
int isalpha(int c) { return isupper(c) || islower(c); }
int isalnum(int c) { return isalpha(c) || isdigit(c); }
int isxdigit(int c) { return isdigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int tolower(int c) { return isupper(c) ? c - 'A' + 'a' : c; }
int toupper(int c) { return islower(c) ? c - 'a' + 'A' : c; }

}  // extern "C"
