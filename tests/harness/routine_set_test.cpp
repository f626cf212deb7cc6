// The routines a run can name by label: the seven, those added to them, and labels resolved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "harness/routine.h"
#include "harness/test_candidates.h"

namespace {

// Checks which routines a set runs by default, which it can name, and how labels turn into a
// chosen list. Comparisons go through the labels in order, so a changed order fails as much as a
// missing routine.
std::vector<std::string> LabelsOf(const std::vector<TRoutine>& candidates) {
  std::vector<std::string> labels;
  for (const auto& c : candidates) labels.push_back(c.label);
  return labels;
}

const std::vector<std::string> Seven{"RoundExtendedTern2", "RoundExtendedTern4", "RoundExtendedIbis",
                                     "RoundDoubleTern2",   "RoundDoubleIbis",    "RoundSingleTern2",
                                     "RoundSingleIbis"};

TEST(RoutineSet, AddedRoutinesAreNameableButNotRunByDefault) {
  TRoutineSet set;
  EXPECT_EQ(LabelsOf(set.defaults), Seven);
  set.Add({"TruncatingDouble", TruncatingDouble, std::nullopt});
  EXPECT_EQ(LabelsOf(set.defaults), Seven);
  EXPECT_EQ(set.All().back().label, "TruncatingDouble");
  EXPECT_EQ(set.All().back().Width(), TSweepWidth::Double);

  const auto chosen = ResolveLabels({"TruncatingDouble", "RoundSingleIbis"}, set.All(), set.defaults);
  EXPECT_EQ(LabelsOf(chosen), (std::vector<std::string>{"TruncatingDouble", "RoundSingleIbis"}));
  // The index is the position in the request: RoundSingleIbis is last of the seven defaults but
  // second among the labels asked for, so it gets 1.
  EXPECT_EQ(chosen[1].listIndex, 1);
}

TEST(RoutineSet, RefusesALabelThatIsTaken) {
  // The two RTL labels are not among the seven defaults, yet they are taken too.
  for (const char* label : {"RoundDoubleIbis", "RoundSingleRTL", "RoundExtendedRTL"}) {
    TRoutineSet set;
    EXPECT_THROW(set.Add({label, TruncatingDouble, std::nullopt}), TWorkbenchError) << label;
  }
  TRoutineSet set;
  set.Add({"Mine", TruncatingSingle, std::nullopt});
  // A different function does not help: the label alone decides.
  EXPECT_THROW(set.Add({"Mine", TruncatingDouble, std::nullopt}), TWorkbenchError);
}

}  // namespace
