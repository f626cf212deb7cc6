// The models of the integer stores, FRNDINT and the loads against GNU MPFR: every operand is
// built exactly from its bits, rounded to an integer by mpfr_rint under the matching mode, and
// the stored integer, FRNDINT's result, IE, PE and C1 follow from MPFR's answer; a table of cases
// known by heart covers what MPFR has no value for (NaNs, the unsupported encodings).
#include "core/x87_operation_model.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/control_word.h"
#include "mpfr_exact.h"
#include "store_samples.h"

namespace {

constexpr unsigned AllRoundings[] = {rmNearest, rmDown, rmUp, rmTruncate};
// A fixed seed makes the random sample the same on each run, so a failing pattern comes back when
// the test is repeated.
constexpr std::uint64_t Seed = 20261224;
constexpr std::size_t RandomCount = 20000;

// The width is a minimum, padded with zeros. Sixteen digits and the terminator fit the 24
// characters, so a larger width needs a larger buffer.
std::string Hex(std::uint64_t bits, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(bits));
  return text;
}
// Sign and exponent come first, although the struct holds the significand first: 1.0 reads
// 3fff:8000000000000000.
std::string ExtendedText(TExtendedBits bits) { return Hex(bits.signExponent, 4) + ":" + Hex(bits.significand, 16); }

std::string OutcomeText(const TX87Outcome& o) {
  return "stored " + std::to_string(o.stored) + " value " + ExtendedText(o.value) + " flags " + Hex(o.flags, 3);
}

// -2^(bits-1), the integer indefinite of the width.
std::int64_t LowestOf(unsigned bits) { return bits == 64 ? INT64_MIN : -(std::int64_t{1} << (bits - 1)); }

// What MPFR says the operation gives on the exact value x (not NaN), with the load's flags.
TX87Outcome MpfrOperation(TX87Operation operation, mpfr_ptr x, const TLoadOutcome& loaded, unsigned rounding) {
  // The load's flags are the starting point and later steps only OR into them, so a DE or IE
  // raised by the load is still there in the outcome of the operation.
  TX87Outcome out{0, loaded.value, loaded.flags};
  if (IsLoad(operation)) return out;  // the load alone, checked above
  // A truncating operation ignores the rounding control: -2.7 gives -2 even under rmUp.
  const mpfr_rnd_t mode = Truncates(operation) ? MPFR_RNDZ : MpfrRounding(rounding);
  TExactNumber r;
  if (mpfr_inf_p(x)) {
    // Infinity is already its own rounding, so FRNDINT hands it back with no new flag, while the
    // stores below have no integer for it and go invalid.
    if (operation == TX87Operation::Frndint) return out;
    if (StoresBcd(operation)) {
      out.value = BcdIndefinite;
      out.flags |= X87Invalid;
      return out;
    }
    // The indefinite is the lowest integer of the width whatever the sign of the infinity.
    out.stored = LowestOf(StoreBits(operation));
    out.flags |= X87Invalid;
    return out;
  }
  mpfr_rint(r.get(), x, mode);
  const bool inexact = mpfr_cmp(r.get(), x) != 0;
  // C1 reports growth in magnitude, not in value, hence the comparison of absolute values: -2.5
  // rounded down to -3 counts as up, and so does 255.5 to 256.
  const bool up = mpfr_cmpabs(r.get(), x) > 0;
  if (operation == TX87Operation::Frndint) {
    // The result as an Extended: an integer below 2^64 in magnitude, or x itself from 2^63 up.
    if (mpfr_zero_p(r.get())) {
      // MPFR keeps the sign of a result that rounds to zero, so a small negative operand rounded
      // to nearest becomes -0, with only the sign bit set.
      out.value = {0, static_cast<std::uint16_t>(mpfr_signbit(r.get()) ? 0x8000 : 0)};
    } else {
      mpz_t z;
      mpz_init(z);
      const mpfr_exp_t e = mpfr_get_z_2exp(z, r.get());  // r = z * 2^e, |z| has 64 bits
      mpz_abs(z, z);
      // Taking the whole significand in one call relies on unsigned long having 64 bits.
      const std::uint64_t significand = mpz_get_ui(z);
      mpz_clear(z);
      // The top bit of z weighs 2^63, so the exponent of r is 63 + e before the bias. For r = 3, z
      // is 3 * 2^62 and e is -62, which gives 16383 + 1 = 0x4000 with significand
      // 0xC000000000000000.
      const auto biased = static_cast<std::uint16_t>(16383 + 63 + e);
      out.value = {significand, static_cast<std::uint16_t>(biased | (mpfr_signbit(r.get()) ? 0x8000 : 0))};
    }
    if (inexact) out.flags |= X87Inexact;
    if (up) out.flags |= X87C1;
    return out;
  }
  if (StoresBcd(operation)) {
    // At most 18 decimal digits, written out digit by digit from MPFR's integer.
    if (!mpfr_fits_uintmax_p(r.get(), MPFR_RNDZ) && !mpfr_fits_intmax_p(r.get(), MPFR_RNDZ)) {
      out.value = BcdIndefinite;
      out.flags |= X87Invalid;
      return out;
    }
    // Packed BCD holds the sign apart from the digits, so the range test and the digits work on
    // the absolute value.
    TExactNumber magnitude;
    mpfr_abs(magnitude.get(), r.get(), MPFR_RNDN);
    const std::uintmax_t whole =
        mpfr_fits_uintmax_p(magnitude.get(), MPFR_RNDZ) ? mpfr_get_uj(magnitude.get(), MPFR_RNDZ) : UINTMAX_MAX;
    // The limit applies after rounding: 999999999999999999.5 to nearest becomes 10^18, one digit
    // too many, and stores the indefinite with IE and no PE.
    if (whole > 999999999999999999u) {
      out.value = BcdIndefinite;
      out.flags |= X87Invalid;
      return out;
    }
    const std::string digits = std::to_string(whole);
    std::uint8_t bytes[10] = {};
    for (std::size_t i = 0; i < digits.size(); ++i) {
      const unsigned place = static_cast<unsigned>(digits.size() - 1 - i);  // 0: the units
      // Two digits share a byte, the lower place in the low nibble. For 123 the 1 has place 2 and
      // goes to byte 1, the 2 and the 3 have places 1 and 0 and make byte 0 equal 0x23.
      bytes[place / 2] = static_cast<std::uint8_t>(bytes[place / 2] | ((digits[i] - '0') << (4 * (place % 2))));
    }
    // The sign is read from the rounded number, not from the digits, so -0.4 rounded to nearest is
    // stored as a negative zero.
    if (mpfr_signbit(r.get())) bytes[9] = 0x80;
    // The ten bytes are in memory order, least significant first. On this little-endian machine
    // places 0 to 15 land in the significand, and places 16 and 17 with the sign in signExponent.
    std::memcpy(&out.value.significand, bytes, 8);
    std::memcpy(&out.value.signExponent, bytes + 8, 2);
    if (inexact) out.flags |= X87Inexact;
    if (up) out.flags |= X87C1;
    return out;
  }
  const unsigned bits = StoreBits(operation);
  const std::int64_t low = LowestOf(bits);
  // The intmax test has to come first, because mpfr_get_sj clamps what does not fit: 2^63 would
  // read as INT64_MAX and pass for a 64-bit store. The upper bound is written -(low + 1) because
  // -low overflows at 64 bits; for 16 bits it gives 32767.
  if (!mpfr_fits_intmax_p(r.get(), MPFR_RNDZ) || mpfr_get_sj(r.get(), MPFR_RNDZ) < low ||
      mpfr_get_sj(r.get(), MPFR_RNDZ) > -(low + 1)) {
    out.stored = low;
    // An invalid store returns before PE and C1 are considered: 40000.5 to m16 raises IE alone,
    // although it is also inexact.
    out.flags |= X87Invalid;
    return out;
  }
  out.stored = mpfr_get_sj(r.get(), MPFR_RNDZ);
  if (inexact) out.flags |= X87Inexact;
  if (up) out.flags |= X87C1;
  return out;
}

// The model on one operand (loaded as given) against MPFR, under every rounding and operation.
// `exact` is the operand's value, `denormal` whether the load or FRNDINT must raise DE.
void CheckOperand(const TLoadOutcome& loaded, mpfr_ptr exact, const std::string& what) {
  // The load itself: exactly the value.
  TExactNumber register_;
  SetExtended(register_.get(), loaded.value);
  ASSERT_TRUE(mpfr_equal_p(register_.get(), exact) || (mpfr_zero_p(exact) && mpfr_zero_p(register_.get())))
      << what << " loads as " << ExtendedText(loaded.value);
  // MPFR compares -0 and +0 as equal, so the sign needs a check of its own.
  ASSERT_EQ(mpfr_signbit(register_.get()), mpfr_signbit(exact)) << what;
  for (unsigned rounding : AllRoundings)
    for (TX87Operation operation : AllX87Operations) {
      const TX87Outcome model = ModelX87Operation(operation, loaded, rounding);
      // The expected outcome takes the load's value and flags from the model itself. That is sound
      // only because the value was compared with the exact operand above and the callers check the
      // flags before they come here.
      TX87Outcome expected = MpfrOperation(operation, exact, loaded, rounding);
      // FRNDINT's own DE: an Extended denormal or pseudo-denormal operand.
      if (operation == TX87Operation::Frndint && (loaded.value.signExponent & 0x7FFF) == 0 &&
          loaded.value.significand != 0)
        expected.flags |= X87Denormal;
      ASSERT_EQ(model, expected) << what << " " << X87OperationName(operation) << " rounding " << rounding << ": model "
                                 << OutcomeText(model) << ", MPFR " << OutcomeText(expected);
    }
}

void CheckPatterns(const std::vector<std::uint32_t>& patterns) {
  for (std::uint32_t bits : patterns) {
    if ((bits & 0x7F800000) == 0x7F800000 && (bits & 0x7FFFFF) != 0) continue;  // NaNs: the table
    TExactNumber exact;
    mpfr_set_flt(exact.get(), std::bit_cast<float>(bits), MPFR_RNDN);
    const TLoadOutcome loaded = ModelLoadSingle(bits);
    // An exponent field of zero with a nonzero fraction: 0x00000001 qualifies, while 0x00000000
    // and 0x80000000 do not and must load without DE.
    const bool subnormal = (bits & 0x7F800000) == 0 && (bits & 0x7FFFFF) != 0;
    ASSERT_EQ(loaded.flags, subnormal ? X87Denormal : 0) << Hex(bits, 8);
    // A fatal assertion only leaves CheckOperand. The wrapper makes this loop stop as well, so one
    // bad pattern does not produce thousands of messages.
    ASSERT_NO_FATAL_FAILURE(CheckOperand(loaded, exact.get(), "Single " + Hex(bits, 8)));
  }
}

void CheckPatterns(const std::vector<std::uint64_t>& patterns) {
  for (std::uint64_t bits : patterns) {
    // The shift binds tighter than the mask, so the left side is the exponent field without the
    // sign. Shifting left by 12 drops sign and exponent and keeps the 52 fraction bits, so
    // infinities stay in and NaNs go out.
    if ((bits >> 52 & 0x7FF) == 0x7FF && (bits << 12) != 0) continue;
    TExactNumber exact;
    mpfr_set_d(exact.get(), std::bit_cast<double>(bits), MPFR_RNDN);
    const TLoadOutcome loaded = ModelLoadDouble(bits);
    const bool subnormal = (bits >> 52 & 0x7FF) == 0 && (bits << 12) != 0;
    ASSERT_EQ(loaded.flags, subnormal ? X87Denormal : 0) << Hex(bits, 16);
    ASSERT_NO_FATAL_FAILURE(CheckOperand(loaded, exact.get(), "Double " + Hex(bits, 16)));
  }
}

void CheckPatterns(const std::vector<TExtendedBits>& patterns) {
  for (const TExtendedBits& bits : patterns) {
    if (!ExtendedSupported(bits)) continue;
    // The shift drops the explicit integer bit, so infinity, with significand 0x8000000000000000,
    // is still checked and only NaNs are skipped.
    if ((bits.signExponent & 0x7FFF) == 0x7FFF && (bits.significand << 1) != 0) continue;
    TExactNumber exact;
    SetExtended(exact.get(), bits);
    const TLoadOutcome loaded = ModelLoadExtended(bits);
    // Even a denormal loads without a flag from m80. Its DE is expected later, from FRNDINT, in
    // CheckOperand.
    ASSERT_EQ(loaded.flags, 0) << ExtendedText(bits);
    ASSERT_NO_FATAL_FAILURE(CheckOperand(loaded, exact.get(), "Extended " + ExtendedText(bits)));
  }
}

// Each width's patterns through the same checks.
template <typename Format>
class OperationModelAgainstMpfrPerWidth : public testing::Test {};
using Formats = testing::Types<SingleFormat, DoubleFormat, ExtendedFormat>;
TYPED_TEST_SUITE(OperationModelAgainstMpfrPerWidth, Formats);

// The element type of the returned vector picks the CheckPatterns overload, so a new format needs
// an overload of its own.
TYPED_TEST(OperationModelAgainstMpfrPerWidth, EdgeCases) { CheckPatterns(EdgePatterns<TypeParam>()); }
TYPED_TEST(OperationModelAgainstMpfrPerWidth, RandomSample) {
  CheckPatterns(RandomPatterns<TypeParam>(Seed, RandomCount));
}
TEST(OperationModelAgainstMpfr, PseudoDenormalsAndDenormals) {
  std::vector<TExtendedBits> tiny;
  for (const ExtendedClassCase& c : ExtendedEncodingClasses())
    if ((c.bits.signExponent & 0x7FFF) == 0) tiny.push_back(c.bits);
  // Without this an empty selection would pass with nothing checked.
  ASSERT_FALSE(tiny.empty());
  CheckPatterns(tiny);
}

// The cases where the answer is known by heart, MPFR aside, and those it has no value for.
struct TKnownCase {
  const char* name;
  // Already the outcome of a load model, so flags raised by the load belong in `expected` too.
  TLoadOutcome loaded;
  TX87Operation operation;
  unsigned rounding;
  TX87Outcome expected;  // `value` left as the loaded value for the stores
};

TLoadOutcome Double(double value) { return ModelLoadDouble(std::bit_cast<std::uint64_t>(value)); }

TEST(OperationModelKnownCases, StoresFlagsAndFrndint) {
  using enum TX87Operation;
  constexpr std::uint16_t I = X87Invalid, D = X87Denormal, P = X87Inexact, C = X87C1;
  const TExtendedBits one{0x8000000000000000, 0x3FFF}, minusOne{0x8000000000000000, 0xBFFF};
  const TKnownCase cases[] = {
      {"40000 does not fit m16", Double(40000), Fistp16, rmNearest, {-32768, {}, I}},
      {"32767.5 fits m16 truncated", Double(32767.5), Fistp16, rmTruncate, {32767, {}, P}},
      {"32767.5 to nearest is 32768: out of m16", Double(32767.5), Fist16, rmNearest, {-32768, {}, I}},
      {"-32768.5 to nearest even fits m16", Double(-32768.5), Fistp16, rmNearest, {-32768, {}, P}},
      {"-32768.5 down does not fit m16", Double(-32768.5), Fistp16, rmDown, {-32768, {}, I}},
      {"FISTTP truncates under rmUp", Double(-2.7), Fisttp16, rmUp, {-2, {}, P}},
      {"255.5 to nearest: rounded up", Double(255.5), Fist32, rmNearest, {256, {}, P | C}},
      {"254.5 to nearest: rounded down", Double(254.5), Fist32, rmNearest, {254, {}, P}},
      {"-2.5 down: away from zero", Double(-2.5), Fistp32, rmDown, {-3, {}, P | C}},
      {"2^31 - 0.5 to nearest does not fit m32", Double(2147483647.5), Fistp32, rmNearest, {INT32_MIN, {}, I}},
      {"2^31 - 0.5 truncated fits m32", Double(2147483647.5), Fisttp32, rmNearest, {INT32_MAX, {}, P}},
      {"-2^63 fits m64", Double(-9223372036854775808.0), Fisttp64, rmUp, {INT64_MIN, {}, 0}},
      {"infinity", Double(INFINITY), Fistp16, rmNearest, {-32768, {}, I}},
      {"Double subnormal: DE on the load, 1 up", ModelLoadDouble(1), Fist16, rmUp, {1, {}, D | P | C}},
      {"Double signalling NaN: IE on the load",
       ModelLoadDouble(0x7FF0000000000001),
       Fist32,
       rmNearest,
       {INT32_MIN, {}, I}},
      {"Extended denormal: no DE on a store", ModelLoadExtended({1, 0x8000}), Fistp64, rmDown, {-1, {}, P | C}},
      {"unnormal stores the indefinite",
       ModelLoadExtended({0x4000000000000000, 0x4000}),
       Fistp16,
       rmNearest,
       {-32768, {}, I}},
      {"pseudo-NaN stores the indefinite", ModelLoadExtended({1, 0x7FFF}), Fisttp32, rmNearest, {INT32_MIN, {}, I}},
  };
  for (const TKnownCase& c : cases) {
    TX87Outcome expected = c.expected;
    // A store leaves the register value as loaded, and the comparison covers that field too, so
    // the empty value in the table is filled in here.
    expected.value = c.loaded.value;
    EXPECT_EQ(ModelX87Operation(c.operation, c.loaded, c.rounding), expected) << c.name;
  }
  const TKnownCase frndint[] = {
      {"pseudo-denormal up: 1 with DE", ModelLoadExtended({0x8000000000000000, 0}), Frndint, rmUp, {0, one, D | P | C}},
      {"negative denormal down: -1", ModelLoadExtended({1, 0x8000}), Frndint, rmDown, {0, minusOne, D | P | C}},
      {"negative denormal to nearest: -0", ModelLoadExtended({1, 0x8000}), Frndint, rmNearest, {0, {0, 0x8000}, D | P}},
      {"unnormal: the real indefinite",
       ModelLoadExtended({0x4000000000000000, 0x4000}),
       Frndint,
       rmNearest,
       {0, RealIndefinite, I}},
      {"pseudo-infinity: the real indefinite", ModelLoadExtended({0, 0x7FFF}), Frndint, rmUp, {0, RealIndefinite, I}},
      {"Extended signalling NaN: quietened with IE",
       ModelLoadExtended({0x8000000000000001, 0x7FFF}),
       Frndint,
       rmNearest,
       {0, {0xC000000000000001, 0x7FFF}, I}},
      {"quiet NaN unchanged",
       ModelLoadExtended({0xC000000000000001, 0xFFFF}),
       Frndint,
       rmNearest,
       {0, {0xC000000000000001, 0xFFFF}, 0}},
      {"largest Extended unchanged",
       ModelLoadExtended({~std::uint64_t{0}, 0x7FFE}),
       Frndint,
       rmUp,
       {0, {~std::uint64_t{0}, 0x7FFE}, 0}},
      {"2^63 - 0.5 up: 2^63",
       ModelLoadExtended({~std::uint64_t{0}, 0x403D}),
       Frndint,
       rmUp,
       {0, {0x8000000000000000, 0x403E}, P | C}},
      {"Single signalling NaN, IE on the load",
       ModelLoadSingle(0x7F800001),
       Frndint,
       rmNearest,
       {0, {0xC000010000000000, 0x7FFF}, I}},
  };
  // Here the value is the result, so the table gives it in full and `stored` stays 0.
  for (const TKnownCase& c : frndint)
    EXPECT_EQ(ModelX87Operation(c.operation, c.loaded, c.rounding), c.expected) << c.name;
}

TEST(OperationModelKnownCases, LoadsAndTags) {
  // A signalling NaN is quietened by FLD m32/m64 with its payload kept in the top bits.
  EXPECT_EQ(ModelLoadSingle(0xFF800001).flags, X87Invalid);
  // The fraction 0x000001 gains the quiet bit and the explicit integer bit, which makes 0xC00001,
  // and moves up 40 places to the top of the 64-bit significand.
  EXPECT_EQ(ModelLoadSingle(0xFF800001).value.significand, 0xC000010000000000);
  EXPECT_EQ(ModelLoadSingle(0xFF800001).value.signExponent, 0xFFFF);
  EXPECT_EQ(ModelLoadDouble(0x7FF8000000000001).flags, 0);  // quiet
  // The smallest Single subnormal is 2^-149.
  const TLoadOutcome tiny = ModelLoadSingle(1);
  EXPECT_EQ(tiny.flags, X87Denormal);
  // A Single subnormal is normalised on loading, since the wider exponent range can hold it: the
  // integer bit is set and the exponent carries the 2^-149.
  EXPECT_EQ(tiny.value.significand, 0x8000000000000000);
  EXPECT_EQ(tiny.value.signExponent, 16383 - 149);
  // FLD m80 takes every encoding as it is.
  const TExtendedBits pseudoNan{1, 0x7FFF};
  EXPECT_EQ(ModelLoadExtended(pseudoNan).value.significand, 1u);
  EXPECT_EQ(ModelLoadExtended(pseudoNan).flags, 0);
  // Tag 1 is for zero of either sign, 0 for ordinary normalised numbers and 2 for the special
  // encodings below.
  EXPECT_EQ(X87Tag({0, 0x8000}), 1u);
  EXPECT_EQ(X87Tag({0x8000000000000000, 0x3FFF}), 0u);
  EXPECT_EQ(X87Tag({0x8000000000000000, 0}), 2u);       // pseudo-denormal
  EXPECT_EQ(X87Tag({0x4000000000000000, 0x4000}), 2u);  // unnormal
  EXPECT_EQ(X87Tag({0x8000000000000000, 0x7FFF}), 2u);  // infinity
}

// Every operation is found by its own name and by the spellings a user types; nothing else is.
TEST(X87OperationNamed, OwnNamesAndTheirSpellings) {
  for (TX87Operation operation : AllX87Operations) {
    std::string name(X87OperationName(operation));
    EXPECT_EQ(X87OperationNamed(name), operation) << name;
    // "FISTP m16" is tried again as "fistp-m16". The cast to unsigned char is there because
    // tolower is undefined for negative arguments.
    for (char& c : name) c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(X87OperationNamed(name), operation) << name;
  }
  // Near misses: a missing or unknown width, a doubled or trailing space, an underscore for the
  // separator.
  for (const char* other : {"", "FISTP", "FISTP m128", "FISTP  m16", "FISTP m16 ", "fistp_m16", "*"})
    EXPECT_EQ(X87OperationNamed(other), std::nullopt) << other;
}

}  // namespace

namespace {

// FILD and FBLD against MPFR: the integer (or the BCD digits read as a decimal number) exactly,
// without a flag, for the edges of every width and a random sample.
TEST(IntegerLoadModelAgainstMpfr, FildAndFbldAreExact) {
  // The last two entries, 2^24 + 1 and 2^53 + 1, are the first integers that Single and Double
  // cannot hold, so a model that passed through either would lose the final 1.
  std::vector<std::int64_t> integers = {0,
                                        1,
                                        -1,
                                        INT16_MAX,
                                        INT16_MIN,
                                        INT32_MAX,
                                        INT32_MIN,
                                        INT64_MAX,
                                        INT64_MIN,
                                        (std::int64_t{1} << 24) + 1,
                                        (std::int64_t{1} << 53) + 1};
  std::uint64_t state = 20270103;
  for (int i = 0; i < 20000; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The shift of 0 to 59 places spreads the sample over many magnitudes. Only a shift of 0 can
    // keep the top bit, so negative numbers are rare in it.
    integers.push_back(static_cast<std::int64_t>(state >> (state % 60)));
  }
  for (const std::int64_t n : integers) {
    const TLoadOutcome loaded = ModelLoadInteger(n);
    ASSERT_EQ(loaded.flags, 0);
    TExactNumber exact, model;
    mpfr_set_sj(exact.get(), n, MPFR_RNDN);
    SetExtended(model.get(), loaded.value);
    ASSERT_TRUE(mpfr_equal_p(exact.get(), model.get())) << n << ": " << ExtendedText(loaded.value);
    ASSERT_EQ(X87Tag(loaded.value), n == 0 ? 1u : 0u) << n;
  }
  for (const std::int64_t n : integers) {
    // Adding 1 before negating keeps INT64_MIN from overflowing, and the remainder limits the
    // number to the 18 digits BCD holds. As a result -1 becomes the digits 0 with a minus sign,
    // which tests negative zero.
    const std::uint64_t digits = static_cast<std::uint64_t>(n < 0 ? -(n + 1) : n) % 1000000000000000000;
    const std::string text = std::to_string(digits);
    std::uint64_t low = 0;
    std::uint16_t high = n < 0 ? 0x8000 : 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const unsigned place = static_cast<unsigned>(text.size() - 1 - i);
      const std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
      // Sixteen digits fill the low 64 bits. Places 16 and 17 go to the low byte of the high word,
      // clear of the sign in its top bit.
      if (place < 16)
        low |= digit << (4 * place);
      else
        high = static_cast<std::uint16_t>(high | (digit << (4 * (place - 16))));
    }
    const TLoadOutcome loaded = ModelLoadBcd({low, high});
    TExactNumber exact, model;
    // The text goes through MPFR's own decimal parser, so the expected value does not depend on
    // the nibble packing above.
    mpfr_set_str(exact.get(), ((n < 0 ? "-" : "") + text).c_str(), 10, MPFR_RNDN);
    SetExtended(model.get(), loaded.value);
    ASSERT_TRUE(mpfr_equal_p(exact.get(), model.get())) << text << ": " << ExtendedText(loaded.value);
    ASSERT_EQ((loaded.value.signExponent & 0x8000) != 0, n < 0) << text;  // -0 keeps its sign
  }
}

}  // namespace
