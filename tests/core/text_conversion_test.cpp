/*
 * Checks the conversions from text to Extended, from Extended and int64 to text, and the lookup of
 * the user's decimal separator. Parsed results are compared by their bits, because a numeric
 * comparison would take -0 for 0. The conversions must work under any loaded control word, leave
 * it unchanged and leave no exception flag set. The separator tests change environment variables
 * of the whole process, so they first create a ScopedLocaleEnvironment, which restores them at the
 * end of the test.
 */
#include "core/text_conversion.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/control_word.h"
#include "core/errors.h"
#include "x87_fixture.h"

namespace {

using TextConversionTest = X87Test;

// The largest finite Extended, the border between accepted and rejected text:
// 1.18973149535723176502e4932 still rounds to it, 1.2e4932 is beyond it.
constexpr long double LdblMax = std::numeric_limits<long double>::max();
// The start-up value of X: the Extended nearest 458792/7, folded by the compiler at 64 bits.
constexpr long double StartupX = 458792.0L / 7;

// The 80 value bits of an Extended, for bit-exact comparison (-0 against 0 included).
bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// Prints sign and exponent, a colon, then the significand, highest byte first, so 1.0 reads
// 3fff:8000000000000000. Only ten bytes are copied because the rest of a long double is padding
// without a defined value.
std::string Bits(long double v) {
  unsigned char bytes[10];
  std::memcpy(bytes, &v, 10);
  char text[32];
  std::snprintf(text, sizeof text, "%02x%02x:%02x%02x%02x%02x%02x%02x%02x%02x", bytes[9], bytes[8], bytes[7], bytes[6],
                bytes[5], bytes[4], bytes[3], bytes[2], bytes[1], bytes[0]);
  return text;
}

// Turns a rejection into an empty result so that the tables can report the text concerned. Only
// TWorkbenchError counts as a rejection; another exception escapes and fails the test.
std::optional<long double> Convert(const std::string& text, const char* separator) {
  try {
    return TextToExtended(text, separator);
  } catch (const TWorkbenchError&) {
    return std::nullopt;
  }
}

struct AcceptedCase {
  std::string text;
  const char* separator;
  long double expected;
};

// Digits may be missing on one side of the separator or on both, so "." reads as 0, and an
// exponent mark without digits counts as exponent 0, so "1e-" reads as 1. Spaces are allowed
// around the number but not inside it.
TEST_F(TextConversionTest, AcceptsTheGrammarBitExactly) {
  // Long enough to show that digits and exponent are taken together: a 1 with 600 zeros and e-600
  // is exactly 1, and neither part may be cut off or judged alone.
  const std::string sixHundredZeros(600, '0');
  const std::vector<AcceptedCase> cases = {
      {"0.1", ".", 0.1L},
      {"  7  ", ".", 7.0L},
      {"+2.5", ".", 2.5L},
      {"-2.5", ".", -2.5L},
      {"2.1", ".", 2.1L},
      {"65542", ".", 65542.0L},
      {"65541.71428571428571428571", ".", StartupX},
      {"123456789012345678901234567890", ".", 123456789012345678901234567890.0L},
      {"5.", ".", 5.0L},
      {".5", ".", 0.5L},
      {".", ".", 0.0L},
      {"-.", ".", -0.0L},
      {"-0", ".", -0.0L},
      {"  +.  ", ".", 0.0L},
      {"1e", ".", 1.0L},
      {"1E+", ".", 1.0L},
      {"1e-", ".", 1.0L},
      {".e7", ".", 0.0L},
      {"1.5e3", ".", 1500.0L},
      {"1.5E-3", ".", 1.5e-3L},
      {"-12.5e+2 ", ".", -1250.0L},
      {"1e000000000000000000001", ".", 10.0L},
      {"1e499", ".", 1e499L},
      {"1e500", ".", 1e500L},
      {"1e0500", ".", 1e500L},
      {"1e-500", ".", 1e-500L},
      {"1e-499", ".", 1e-499L},
      {"0." + sixHundredZeros + "1", ".", 1e-601L},
      {"1" + sixHundredZeros + "e-600", ".", 1.0L},
      {"1.18973149535723176502e4932", ".", LdblMax},
      {"-1.18973149535723176502e4932", ".", -LdblMax},
      // Underflow is not rejected: a denormal, or zero.
      {"1e-4950", ".", 1e-4950L},
      {"1e-4999", ".", 0.0L},
      {"1,5", ",", 1.5L},
      {",5", ",", 0.5L},
      {"-1,5e2", ",", -150.0L},
      {"1\u066B5", "\u066B", 1.5L},  // a separator of more than one byte
  };
  for (const AcceptedCase& c : cases) {
    const std::optional<long double> value = Convert(c.text, c.separator);
    // Has to stop the test, since the next line dereferences the optional.
    ASSERT_TRUE(value.has_value()) << "rejected: '" << c.text << "'";
    EXPECT_TRUE(SameBits(*value, c.expected))
        << "'" << c.text << "' gave " << Bits(*value) << ", expected " << Bits(c.expected);
  }
}

TEST_F(TextConversionTest, RejectsEverythingElse) {
  // "1e-5000" is refused although "1e-4999" is accepted as 0, so the limit applies to the exponent
  // as typed and not to the size of the value. "1e4999" keeps to that limit but overflows, as does
  // a 1 with 5000 zeros and no exponent. The text with the zero byte is built with its length, so
  // a conversion that stops at a terminator would wrongly accept it. Tabs and line ends do not
  // count as blanks.
  const std::vector<std::pair<std::string, const char*>> cases = {
      {"", "."},          {"   ", "."},
      {"+", "."},         {"-", "."},
      {"e5", "."},        {"abc", "."},
      {"1,5", "."},       {"1.5", ","},
      {"1..5", "."},      {"1.2.3", "."},
      {"1,5,", ","},      {"1,000.5", "."},
      {"1 000", "."},     {"- 1", "."},
      {"1e 5", "."},      {"++1", "."},
      {"+-1", "."},       {"1e+-5", "."},
      {"1e5.", "."},      {"1e5e", "."},
      {"1f", "."},        {"1d5", "."},
      {"0x10", "."},      {"inf", "."},
      {"-INF", "."},      {"nan", "."},
      {"\t1", "."},       {"1\t", "."},
      {"1\n", "."},       {std::string("1\0", 2), "."},
      {"1e5000", "."},    {"1e-5000", "."},
      {"1e50000", "."},   {"1e5001", "."},
      {"1e4999", "."},    {"1.2e4932", "."},
      {"-1.2e4932", "."}, {"1" + std::string(5000, '0'), "."},
  };
  for (const auto& [text, separator] : cases) {
    const std::optional<long double> value = Convert(text, separator);
    // The text is cut to 40 characters to keep the 5000-digit case readable.
    EXPECT_FALSE(value.has_value()) << "accepted: '" << text.substr(0, 40) << "' (separator " << separator << ") as "
                                    << Bits(value.value_or(0));
  }
}

// The message quotes the text with its blanks, and it is the same for bad grammar and for a number
// out of range.
TEST_F(TextConversionTest, RejectionNamesTheTextAsTyped) {
  for (const std::string text : {"abc", "  1,5 ", "1e5000"}) {
    try {
      TextToExtended(text, ".");
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const TWorkbenchError& error) {
      EXPECT_EQ(std::string(error.what()), "'" + text + "' is not a valid floating point value");
    }
  }
}

// Under every precision and rounding the result is the one rounded to nearest at 64 bits, the
// loaded word and DefaultControlWord are as before, and no exception flag is left behind.
TEST_F(TextConversionTest, ConvertsToNearestAndLeavesTheControlWordAsFound) {
  // Mostly values with no exact Extended form, whose last bit would change if the loaded precision
  // or rounding leaked into the conversion; 2.5 is the exact one.
  const std::vector<std::pair<const char*, long double>> cases = {
      {"0.1", 0.1L},
      {"-0.1", -0.1L},
      {"0.7", 0.7L},
      {"2.5", 2.5L},
      {"2.1", 2.1L},
      {"65541.71428571428571428571", StartupX},
      {"1e-499", 1e-499L},
      {"1e-4950", 1e-4950L},  // a denormal: no x87 comparison may leave its flag behind
      {"3.4028235677973366e38", 3.4028235677973366e38L},
  };
  for (unsigned precision : AllPrecisions) {
    for (unsigned rounding : AllRoundings) {
      Apply(precision, rounding);
      const std::uint16_t loaded = ReadControlWord();
      // Saved apart from the loaded word because the two can differ, for instance in the reserved
      // bit 6, and a conversion must restore each to its own value.
      const std::uint16_t defaultWord = DefaultControlWord;
      for (const auto& [text, expected] : cases) {
        const long double value = TextToExtended(text, ".");
        EXPECT_TRUE(SameBits(value, expected))
            << text << " under precision " << precision << ", rounding " << rounding << ": " << Bits(value);
        EXPECT_EQ(ReadControlWord(), loaded) << text;
        EXPECT_EQ(DefaultControlWord, defaultWord) << text;
        // Flags stay set until they are cleared, so they are checked after each text; otherwise a
        // failure would be blamed on a later one.
        EXPECT_EQ(ReadStatusWord() & ExceptionMaskBits, 0) << text;
      }
    }
  }
}

// Overflow raises the overflow flag inside the conversion; under the start-up word, which
// unmasks it, a flag left set would fault at the next x87 instruction.
TEST_F(TextConversionTest, RejectedOverflowLeavesNoExceptionPending) {
  // No control word is applied first: the test needs the unmasked exceptions of the word already
  // loaded.
  const std::uint16_t loaded = ReadControlWord();
  // One number just beyond the largest finite value and one far beyond it.
  EXPECT_THROW(TextToExtended("1.2e4932", "."), TWorkbenchError);
  EXPECT_THROW(TextToExtended("1e4999", "."), TWorkbenchError);
  EXPECT_EQ(ReadControlWord(), loaded);
  EXPECT_EQ(ReadStatusWord() & ExceptionMaskBits, 0);
  EXPECT_FALSE(UnmaskedExceptionPending());
}

struct GeneralCase {
  long double value;
  const char* separator;
  const char* expected;
};

// At most fifteen significant digits with trailing zeros dropped, and a zero that never shows a
// sign. From 1E15 up the text switches to an exponent, written without a plus sign or leading
// zeros; on the small side 0.0001 is still written out and 0.00001 becomes 1E-5. For example,
// 1234567890123456 has sixteen digits, so the last 56 rounds to 6 and gives 1.23456789012346E15.
TEST_F(TextConversionTest, GeneralTextHasFifteenDigitsAndClassicExponents) {
  const std::vector<GeneralCase> cases = {
      {StartupX, ".", "65541.7142857143"},
      {StartupX, ",", "65541,7142857143"},
      {-StartupX, ".", "-65541.7142857143"},
      {0.0L, ".", "0"},
      {-0.0L, ".", "0"},
      {1.0L, ".", "1"},
      {-2.5L, ",", "-2,5"},
      {0.1L, ".", "0.1"},
      {1.0L / 3, ".", "0.333333333333333"},
      {123456789012345.0L, ".", "123456789012345"},
      {999999999999999.0L, ".", "999999999999999"},
      {999999999999999.9L, ".", "1E15"},  // rounding to 15 digits carries into the exponent
      {1e15L, ".", "1E15"},
      {1234567890123456.0L, ".", "1.23456789012346E15"},
      {1e20L, ".", "1E20"},
      {-1.5e300L, ",", "-1,5E300"},
      {LdblMax, ".", "1.18973149535723E4932"},
      {0.0001L, ".", "0.0001"},
      {0.00012345L, ".", "0.00012345"},
      {0.00001L, ".", "1E-5"},
      {1.5e-7L, ".", "1.5E-7"},
      {1.5e-7L, ",", "1,5E-7"},
      {1e-100L, ".", "1E-100"},
      {std::numeric_limits<long double>::denorm_min(), ".", "3.64519953188247E-4951"},
      {std::numeric_limits<long double>::infinity(), ".", "INF"},
      {-std::numeric_limits<long double>::infinity(), ".", "-INF"},
      {std::numeric_limits<long double>::quiet_NaN(), ".", "NAN"},
  };
  for (const GeneralCase& c : cases) {
    EXPECT_EQ(ExtendedToGeneralText(c.value, c.separator), c.expected) << Bits(c.value);
  }
}

// The fifteenth digit is rounded by the loaded rounding control: 65541.71428571428|57...
TEST_F(TextConversionTest, GeneralTextRoundsByTheLoadedRoundingControl) {
  // The first fifteen digits are 65541.7142857142 and the remainder starts with 857, so the last
  // digit stays 2 or becomes 3. Down and up depend on the sign: down moves the negative value away
  // from zero, to ...143, and up moves it towards zero, to ...142.
  const struct {
    unsigned rounding;
    const char* positive;
    const char* negative;
  } cases[] = {
      {rmNearest, "65541.7142857143", "-65541.7142857143"},
      {rmDown, "65541.7142857142", "-65541.7142857143"},
      {rmUp, "65541.7142857143", "-65541.7142857142"},
      {rmTruncate, "65541.7142857142", "-65541.7142857142"},
  };
  for (const auto& c : cases) {
    Apply(pcExtended, c.rounding);
    const std::uint16_t loaded = ReadControlWord();
    EXPECT_EQ(ExtendedToGeneralText(StartupX, "."), c.positive) << "rounding " << c.rounding;
    EXPECT_EQ(ExtendedToGeneralText(-StartupX, "."), c.negative) << "rounding " << c.rounding;
    // Formatting may not leave a control word of its own behind.
    EXPECT_EQ(ReadControlWord(), loaded);
  }
}

// INT64_MIN is the critical case: its magnitude does not fit in an int64, so negating it before
// writing the digits would overflow.
TEST_F(TextConversionTest, Int64TextHasAMinusSignAndNoGrouping) {
  const std::vector<std::pair<std::int64_t, const char*>> cases = {
      {0, "0"},
      {65542, "65542"},
      {-1, "-1"},
      {-65542, "-65542"},
      {1234567890123, "1234567890123"},
      {INT64_MAX, "9223372036854775807"},
      {INT64_MIN, "-9223372036854775808"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(Int64ToText(value), expected);
}

// Sets environment variables for one test and puts the old values and the C locale back.
class ScopedLocaleEnvironment {
 public:
  // Clears all the variables as well as saving them, so the settings of the machine that runs the
  // tests cannot decide the result.
  ScopedLocaleEnvironment() {
    for (const char* name : Names) {
      const char* value = std::getenv(name);
      // The value is copied before unsetenv, which may invalidate the pointer from getenv. An
      // empty optional means the variable was not set, which is different from set to an empty
      // string.
      saved_.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  // Being a destructor, this also runs when an ASSERT leaves the test early.
  ~ScopedLocaleEnvironment() {
    for (std::size_t i = 0; i < std::size(Names); ++i) {
      if (saved_[i]) {
        setenv(Names[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(Names[i]);
      }
    }
    std::setlocale(LC_ALL, "C");
  }
  // Saves nothing itself: an object of this class must already exist, and only the variables in
  // Names are put back.
  static void Set(const char* name, const char* value) { setenv(name, value, 1); }

 private:
  static constexpr const char* Names[] = {"LC_ALL", "LC_NUMERIC", "LANG", "LOCPATH"};
  // Parallel to Names: entry i holds the old value of Names[i].
  std::vector<std::optional<std::string>> saved_;
};

TEST(UserDecimalSeparatorTest, FollowsTheEnvironmentNotTheProcessLocale) {
#ifndef ROUNDBENCH_TEST_LOCALE_DIR
  GTEST_SKIP() << "no de_DE.UTF-8 test locale was generated (localedef or the locales package "
                  "is missing)";
#else
  ScopedLocaleEnvironment environment;
  // Makes the C library look for locales in the generated folder, so de_DE.UTF-8 need not be
  // installed on the system.
  ScopedLocaleEnvironment::Set("LOCPATH", ROUNDBENCH_TEST_LOCALE_DIR);

  ScopedLocaleEnvironment::Set("LC_ALL", "de_DE.UTF-8");
  EXPECT_EQ(UserDecimalSeparator(), ",");

  // LC_ALL overrides the other variables, so it has to go before the order of LC_NUMERIC and LANG
  // can be seen.
  unsetenv("LC_ALL");
  ScopedLocaleEnvironment::Set("LANG", "C");
  ScopedLocaleEnvironment::Set("LC_NUMERIC", "de_DE.UTF-8");
  EXPECT_EQ(UserDecimalSeparator(), ",") << "LC_NUMERIC over LANG";

  ScopedLocaleEnvironment::Set("LC_ALL", "C");
  EXPECT_EQ(UserDecimalSeparator(), ".") << "LC_ALL over LC_NUMERIC";

  // The process's LC_NUMERIC, as a library may set it, is neither used nor leaked into the text.
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  // The process locale is now German while LC_ALL still says C, so a comma here would mean that
  // the wrong source was asked.
  EXPECT_EQ(UserDecimalSeparator(), ".");
  // The C library's own number formatting and parsing follow the process locale and would use a
  // comma here; these conversions must obey the separator they are given.
  EXPECT_EQ(ExtendedToGeneralText(2.5L, "."), "2.5");
  EXPECT_EQ(TextToExtended("2.5", "."), 2.5L);
  EXPECT_THROW(TextToExtended("2,5", "."), TWorkbenchError);

  // The opposite arrangement: a German environment with a process locale of C must give the comma.
  ScopedLocaleEnvironment::Set("LC_ALL", "de_DE.UTF-8");
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(UserDecimalSeparator(), ",");
#endif
}

// Needs no generated locale, so it also runs where the test above is skipped. A name the system
// cannot load must give the point, the same answer as the C locale.
TEST(UserDecimalSeparatorTest, FallsBackToThePointForAnUnknownLocale) {
  ScopedLocaleEnvironment environment;
  ScopedLocaleEnvironment::Set("LC_ALL", "xx_NOWHERE.UTF-8");
  EXPECT_EQ(UserDecimalSeparator(), ".");
  ScopedLocaleEnvironment::Set("LC_ALL", "C");
  EXPECT_EQ(UserDecimalSeparator(), ".");
}

}  // namespace
