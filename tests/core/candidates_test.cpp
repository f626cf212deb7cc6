/*
 * Checks that the rounding candidates of all three widths and their reference conversions turn the
 * same operands into the same 64-bit integers under each precision and rounding control.
 * Converters() wraps routines with different argument types in one call signature, so a single
 * loop can run the Cases table over them, and the rounding code that is loaded also picks the
 * expected column. The other tests cover the top of the int64 range, the installation of a
 * candidate by index and the order of the candidate lists. The installed functions sit in global
 * slots that outlive a test, so a test that depends on their contents installs its own starting
 * functions first.
 */
#include "core/candidates.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/control_word.h"
#include "core/errors.h"
#include "core/round_unit.h"
#include "x87_fixture.h"

namespace {

// A test value at each width, each literal rounded to nearest by the compiler.
struct TValue {
  long double extended;
  double dbl;
  float single;
};
// Pasting L or f onto the literal rounds the decimal text straight to each width, whereas casting
// the Extended value would round twice. The argument needs a point or an exponent, because 2f is
// not a valid literal. A leading minus is fine: the suffix joins the last token only.
#define V(literal) \
  TValue { literal##L, literal, literal##f }

enum class Width { Extended, Double, Single };

// `round` takes the whole TValue so that every width has the same signature; `width` tells the
// test which expected row belongs to the result.
struct Converter {
  std::string label;
  Width width;
  std::function<std::int64_t(const TValue&)> round;
};

std::vector<Converter> Converters() {
  std::vector<Converter> all;
  // Each lambda holds its own copy of the routine, so nothing refers to the loop variable once the
  // list is returned.
  for (const auto& c : ExtendedCandidates)
    all.push_back({std::string(c.label), Width::Extended, [f = c.routine](const TValue& v) { return f(v.extended); }});
  for (const auto& c : DoubleCandidates)
    all.push_back({std::string(c.label), Width::Double, [f = c.routine](const TValue& v) { return f(v.dbl); }});
  for (const auto& c : SingleCandidates)
    all.push_back({std::string(c.label), Width::Single, [f = c.routine](const TValue& v) { return f(v.single); }});
  // The references run through the same table as the candidates, so a wrong expected number fails
  // here too and is not mistaken for a candidate's error.
  all.push_back(
      {"ReferenceExtended", Width::Extended, [](const TValue& v) { return ReferenceRoundExtended(v.extended); }});
  all.push_back({"ReferenceDouble", Width::Double, [](const TValue& v) { return ReferenceRoundDouble(v.dbl); }});
  all.push_back({"ReferenceSingle", Width::Single, [](const TValue& v) { return ReferenceRoundSingle(v.single); }});
  return all;
}

// Expected results indexed by rounding code: nearest, down, up, truncate.
struct Case {
  const char* name;
  TValue value;
  // One row per width, because a literal can be a different number at each: 99999999999999999 is
  // exact in Extended, 100000000000000000 as a Double and 99999998430674944 as a Single.
  std::int64_t extended[4];
  std::int64_t dbl[4];
  std::int64_t single[4];
};

constexpr std::int64_t Int64Min = INT64_MIN;
constexpr std::int64_t Below1e17 = 99999999999999999;
constexpr std::int64_t Single1e17 = 99999998430674944;  // the Single nearest 99999999999999999
constexpr std::int64_t E17 = 100000000000000000;

// Fills the rows of all three widths at once, for operands whose integer results agree even where
// the rounded operands differ slightly.
#define SAME(a, b, c, d) \
  {a, b, c, d}, {a, b, c, d}, { a, b, c, d }
// 2.5 and 3.5 go to 2 and 4 under nearest, since ties go to the even integer. The values of size
// 1e-35 show that even a tiny remainder counts: up gives 1 for the positive one, down gives -1 for
// the negative one.
const Case Cases[] = {
    {"2.5", V(2.5), SAME(2, 2, 3, 2)},
    {"3.5", V(3.5), SAME(4, 3, 4, 3)},
    {"-2.5", V(-2.5), SAME(-2, -3, -2, -2)},
    {"0.49999", V(0.49999), SAME(0, 0, 1, 0)},
    {"-0.7", V(-0.7), SAME(-1, -1, 0, 0)},
    {"-0.2", V(-0.2), SAME(0, -1, 0, 0)},
    {"2.7", V(2.7), SAME(3, 2, 3, 2)},
    {"1e-35", V(1e-35), SAME(0, 0, 1, 0)},
    {"-1e-35", V(-1e-35), SAME(0, -1, 0, 0)},
    {"-0", V(-0.0), SAME(0, 0, 0, 0)},
    {"below 1e17",
     V(99999999999999999.0),
     {Below1e17, Below1e17, Below1e17, Below1e17},
     {E17, E17, E17, E17},
     {Single1e17, Single1e17, Single1e17, Single1e17}},
    {"-2^63", V(-9223372036854775808.0), SAME(Int64Min, Int64Min, Int64Min, Int64Min)},
};

using CandidateTableTest = X87Test;

// Every converter, every rounding control and every precision control: precision control must not
// change a conversion, and a conversion done outside the x87 (SSE, which rounds to nearest
// whatever the x87 says) fails the rmDown, rmUp and rmTruncate columns.
TEST_F(CandidateTableTest, EveryConverterRoundsEdgeCasesUnderEveryControl) {
  for (const Converter& conv : Converters()) {
    for (unsigned precision : AllPrecisions) {
      for (unsigned rounding : AllRoundings) {
        Apply(precision, rounding);
        for (const Case& c : Cases) {
          const std::int64_t* expected = conv.width == Width::Extended ? c.extended
                                         : conv.width == Width::Double ? c.dbl
                                                                       : c.single;
          EXPECT_EQ(conv.round(c.value), expected[rounding])
              << conv.label << " " << c.name << " precision " << precision << " rounding " << rounding;
          // An x87 integer store that does not fit writes INT64_MIN when the invalid exception is
          // masked. That is also the right answer for -2^63, so only the flag in bit 0 tells
          // success from failure there.
          EXPECT_EQ(ReadStatusWord() & 0x01, 0) << conv.label << " " << c.name << ": invalid flag raised";
        }
      }
    }
  }
}

// 2^63 - 0.5 is exact in Extended; below the tie it fits, at or above it does not.
TEST_F(CandidateTableTest, TopOfTheRangeFitsUnderDownAndTruncate) {
  const long double justBelow = 9223372036854775807.5L;
  // Nearest and up are left out because both would give 2^63, one more than INT64_MAX; under
  // nearest the tie goes to the even neighbour, which is 2^63.
  for (unsigned rounding : {rmDown, rmTruncate}) {
    Apply(pcExtended, rounding);
    for (const auto& c : ExtendedCandidates) EXPECT_EQ(c.routine(justBelow), INT64_MAX) << c.label;
    EXPECT_EQ(ReferenceRoundExtended(justBelow), INT64_MAX);
  }
}

// Two different indexes per slot, so a slot that merely happened to hold the expected function
// beforehand cannot pass both checks.
TEST_F(CandidateTableTest, InstallationByIndex) {
  InstallDoubleFunction(1);
  EXPECT_EQ(RoundDoubleFunction, &RoundDoubleIbis);
  InstallDoubleFunction(0);
  EXPECT_EQ(RoundDoubleFunction, &RoundDoubleTern2);
  InstallExtendedFunction(2);
  EXPECT_EQ(RoundExtendedFunction, &RoundExtendedIbis);
  InstallExtendedFunction(1);
  EXPECT_EQ(RoundExtendedFunction, &RoundExtendedTern4);
  InstallSingleFunction(1);
  EXPECT_EQ(RoundSingleFunction, &RoundSingleIbis);
  InstallSingleFunction(0);
  EXPECT_EQ(RoundSingleFunction, &RoundSingleTern2);
}

// Starting from index 1 shows up a refused call that falls back to the first function.
TEST_F(CandidateTableTest, InvalidIndexIsRefusedAndLeavesTheSlot) {
  InstallExtendedFunction(1);
  InstallDoubleFunction(1);
  InstallSingleFunction(1);
  // Index 2 is valid for the three Extended candidates but one past the end of the two Double and
  // two Single ones, hence the exception below.
  for (int index : {-1, 3, 2, -100}) {
    const std::string context = "index " + std::to_string(index);
    if (index != 2) {
      // Caught by hand because the message is checked as well as the type.
      try {
        InstallExtendedFunction(index);
        ADD_FAILURE() << context << ": no error";
      } catch (const TWorkbenchError& e) {
        EXPECT_STREQ(e.what(), "Invalid function selected");
      }
    }
    EXPECT_THROW(InstallDoubleFunction(index), TWorkbenchError) << context;
    EXPECT_THROW(InstallSingleFunction(index), TWorkbenchError) << context;
  }
  EXPECT_EQ(RoundExtendedFunction, &RoundExtendedTern4);
  EXPECT_EQ(RoundDoubleFunction, &RoundDoubleIbis);
  EXPECT_EQ(RoundSingleFunction, &RoundSingleIbis);
  // The slots are global, so the first functions are put back for whatever runs next.
  InstallExtendedFunction(0);
  InstallDoubleFunction(0);
  InstallSingleFunction(0);
}

// The position within a width's list is the index its Install function takes, so reordering a list
// also changes what an index selects.
TEST(CandidateLists, LabelsInWindowOrder) {
  std::vector<std::string> labels;
  for (const auto& c : ExtendedCandidates) labels.emplace_back(c.label);
  for (const auto& c : DoubleCandidates) labels.emplace_back(c.label);
  for (const auto& c : SingleCandidates) labels.emplace_back(c.label);
  EXPECT_EQ(labels,
            (std::vector<std::string>{"RoundExtendedTern2", "RoundExtendedTern4", "RoundExtendedIbis",
                                      "RoundDoubleTern2", "RoundDoubleIbis", "RoundSingleTern2", "RoundSingleIbis"}));
}

}  // namespace
