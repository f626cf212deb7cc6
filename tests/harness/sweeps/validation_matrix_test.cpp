// Every candidate passes both sweeps of its width under all twelve control words.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/candidates.h"
#include "harness/sweep_fixture.h"
#include "harness/sweeps/validation.h"

namespace {

struct TListEntry {
  TSweepWidth width;
  int index;
};

// GoogleTest finds this by argument-dependent lookup and prints the title and index of a failing
// parameter instead of its raw bytes.
void PrintTo(const TListEntry& entry, std::ostream* out) { *out << WidthTitle(entry.width) << " " << entry.index; }

class CandidateMatrixTest : public SweepTest, public ::testing::WithParamInterface<TListEntry> {};

// Only the slot of the entry's own width is filled, and ValidateWidth reads that slot. The control
// word is set before each validation because both the results and the geometric count depend on
// it. For Single, for example, 1264869 values are expected under rmNearest but 1264325 under rmUp.
TEST_P(CandidateMatrixTest, PassesBothSweepsUnderEveryControlWord) {
  const auto [width, index] = GetParam();
  if (width == TSweepWidth::Extended) InstallExtendedFunction(index);
  if (width == TSweepWidth::Double) InstallDoubleFunction(index);
  if (width == TSweepWidth::Single) InstallSingleFunction(index);
  for (unsigned precision : AllPrecisions) {
    for (unsigned rounding : AllRoundings) {
      Apply(precision, rounding);
      const std::string context = "precision " + std::to_string(precision) + " rounding " + std::to_string(rounding);
      const TWidthReport report = ValidateWidth(width);
      EXPECT_TRUE(report.geometric.Passed()) << context;
      EXPECT_EQ(report.geometric.valuesTested, GeometricSweepValues(width, precision, rounding)) << context;
      // The integer report is optional and stays empty after a failed geometric sweep, so the test
      // has to stop here before the report is dereferenced.
      ASSERT_TRUE(report.integers) << context;
      EXPECT_TRUE(report.integers->Passed()) << context;
      EXPECT_EQ(report.integers->valuesTested, IntegerSweepValues) << context;
    }
  }
}

std::vector<TListEntry> AllEntries() {
  std::vector<TListEntry> entries;
  for (int i = 0; i < static_cast<int>(ExtendedCandidates.size()); ++i) entries.push_back({TSweepWidth::Extended, i});
  for (int i = 0; i < static_cast<int>(DoubleCandidates.size()); ++i) entries.push_back({TSweepWidth::Double, i});
  for (int i = 0; i < static_cast<int>(SingleCandidates.size()); ++i) entries.push_back({TSweepWidth::Single, i});
  return entries;
}

// The label becomes the last part of the test's name. GoogleTest accepts only letters, digits and
// underscores there and no duplicates, so labels must be unique across the three lists together.
std::string EntryLabel(const ::testing::TestParamInfo<TListEntry>& info) {
  const auto [width, index] = info.param;
  const auto i = static_cast<std::size_t>(index);
  return std::string(width == TSweepWidth::Extended ? ExtendedCandidates[i].label
                     : width == TSweepWidth::Double ? DoubleCandidates[i].label
                                                    : SingleCandidates[i].label);
}

INSTANTIATE_TEST_SUITE_P(EveryCandidate, CandidateMatrixTest, ::testing::ValuesIn(AllEntries()), EntryLabel);

}  // namespace
