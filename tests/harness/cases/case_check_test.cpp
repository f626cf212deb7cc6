// The case run: the candidates against the reference and the reference against the store model,
// over threads, with the first disagreement in case order.
#include "harness/cases/case_check.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/candidates.h"
#include "core/control_word.h"
#include "core/errors.h"
#include "harness/cases/edge_cases.h"
#include "harness/test_candidates.h"
#include "x87_fixture.h"

namespace {

constexpr unsigned Roundings[] = {rmNearest, rmDown, rmUp, rmTruncate};

// The seven candidates agree with the reference on every edge case under every control word,
// the precision flag included, and the reference agrees with the model.
TEST(CheckCases, TheSevenAgreeOnTheEdgesEverywhere) {
  for (unsigned precision : {pcSingle, pcDouble, pcExtended})
    for (unsigned rounding : Roundings) {
      const TCaseCheckOptions options{precision, rounding, true, 4};
      const auto check = [&](const TCaseRoutine& routine, TSweepWidth width) {
        const TCaseCheckResult result = CheckCases(routine, ListedCases(EdgeCases(width)), options);
        EXPECT_EQ(result.checked, EdgeCases(width).size());
        EXPECT_TRUE(result.Passed()) << precision << "/" << rounding << " at case " << result.first->index;
        EXPECT_TRUE(result.UnitAgreed()) << precision << "/" << rounding;
      };
      for (const auto& c : ExtendedCandidates) check(c.routine, TSweepWidth::Extended);
      for (const auto& c : DoubleCandidates) check(c.routine, TSweepWidth::Double);
      for (const auto& c : SingleCandidates) check(c.routine, TSweepWidth::Single);
    }
}

// Disagreements found on many threads at once: the count and the lowest-numbered one are the
// same as on one thread.
TEST(CheckCases, FirstDisagreementIsTheLowestCaseOverAllThreads) {
  const TCaseSource source = RandomCases(TSweepWidth::Double, 5, 0, 300000);
  const TCaseCheckResult one = CheckCases(TruncatingDouble, source, {pcExtended, rmUp, false, 1});
  const TCaseCheckResult many = CheckCases(TruncatingDouble, source, {pcExtended, rmUp, false, 8});
  ASSERT_TRUE(one.first && many.first);
  EXPECT_GT(one.disagreements, 1000u);
  EXPECT_EQ(many.threads, 8u);
  EXPECT_EQ(many.checked, 300000u);
  EXPECT_EQ(many.disagreements, one.disagreements);
  EXPECT_EQ(many.first->index, one.first->index);
  EXPECT_EQ(many.first->operand, one.first->operand);
  // The listed ones: the lowest 20 of all threads, in case order, as one thread lists them.
  const auto indices = [](const TCaseCheckResult& r) {
    std::vector<std::uint64_t> list;
    for (const TCaseDisagreement& d : r.listed) list.push_back(d.index);
    return list;
  };
  ASSERT_EQ(one.listed.size(), 20u);
  EXPECT_EQ(indices(many), indices(one));
  EXPECT_EQ(many.listed.front().index, many.first->index);
  TCaseCheckOptions all{pcExtended, rmUp, false, 8};
  all.listed = 0;
  const TCaseCheckResult every = CheckCases(TruncatingDouble, source, all);
  EXPECT_EQ(every.listed.size(), every.disagreements);
  const std::vector<std::uint64_t> first = indices(one), listed = indices(every);
  EXPECT_TRUE(std::ranges::is_sorted(listed));
  EXPECT_EQ(std::vector(listed.begin(), listed.begin() + 20), first);
  // Truncation is wrong under rmUp exactly on the positive values with a fraction, by one.
  EXPECT_EQ(many.first->expected.result, many.first->actual.result + 1);
  EXPECT_TRUE(many.first->expected.inexact);
  EXPECT_TRUE(many.UnitAgreed());
}

// Random cases stopped on many threads, at about one case in 8192: every run stops at the same
// lowest case, with every case before it checked and none after it, as one thread in order would.
TEST(CheckCases, AStoppedRunCountsTheCasesBeforeItsFirstStop) {
  const TCaseSource source = RandomCases(TSweepWidth::Double, 7, 1000, 3000000);
  TCaseCheckOptions options{pcExtended, rmNearest, false, 1};
  options.checkUnit = true;
  const TCaseCheckResult one = CheckCases(LeavesValueAtMarkDouble, source, options);
  ASSERT_TRUE(one.unitChange);
  EXPECT_EQ(one.checked, one.unitChange->index - 1000);
  EXPECT_GT(one.checked, CaseBlockCases) << "the first stop is beyond the first block";
  options.threads = 15;
  for (int run = 0; run < 5; ++run) {
    const TCaseCheckResult many = CheckCases(LeavesValueAtMarkDouble, source, options);
    ASSERT_TRUE(many.unitChange);
    EXPECT_EQ(many.unitChange->index, one.unitChange->index);
    EXPECT_EQ(many.checked, one.checked);
    EXPECT_EQ(many.disagreements, 0u);
  }
}

// Against outcomes taken elsewhere: the one changed outcome is the one disagreement, and the
// precision flag counts only when asked for.
TEST(CheckCases, ExpectedOutcomesInsteadOfTheReference) {
  const auto cases = EdgeCases(TSweepWidth::Single);
  TCaseSource source = ListedCases(cases);
  for (const auto& c : cases) source.expected.push_back(ModelStore(TSweepWidth::Single, c, rmDown));
  EXPECT_TRUE(CheckCases(RoundSingleIbis, source, {pcExtended, rmDown, true, 2}).Passed());
  source.expected[100].result += 1;
  source.expected[200].inexact = !source.expected[200].inexact;
  const TCaseCheckResult invalidOnly = CheckCases(RoundSingleIbis, source, {pcExtended, rmDown, false, 2});
  EXPECT_EQ(invalidOnly.disagreements, 1u);
  EXPECT_EQ(invalidOnly.first->index, 100u);
  const TCaseCheckResult all = CheckCases(RoundSingleIbis, source, {pcExtended, rmDown, true, 2});
  EXPECT_EQ(all.disagreements, 2u);
  source.expected.pop_back();
  EXPECT_THROW(CheckCases(RoundSingleIbis, source, {pcExtended, rmDown, false, 2}), TWorkbenchError);
}

// The run loads its own control word on its threads and leaves the caller's alone.
TEST_F(X87Test, CallersControlWordUntouched) {
  const std::uint16_t before = ReadControlWord();
  CheckCases(RoundDoubleTern2, ListedCases(EdgeCases(TSweepWidth::Double)), {pcSingle, rmTruncate, false, 3});
  EXPECT_EQ(ReadControlWord(), before);
  EXPECT_EQ(DefaultControlWord, StartupControlWord);
}

}  // namespace
