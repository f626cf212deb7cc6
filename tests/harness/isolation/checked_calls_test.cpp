// The checked sweeps and timed runs for routines from outside the program: a change of the x87
// unit stops the run at the call that made it, is reported, and leaves the unit reinitialised;
// a routine that changes nothing gets the same verdicts and counts as unchecked.
#include <gtest/gtest.h>

#include <string>

#include "core/control_word.h"
#include "core/errors.h"
#include "core/x87_fault.h"
#include "harness/isolation/loaded_candidate.h"
#include "harness/sweep_fixture.h"
#include "harness/sweeps/validation.h"
#include "harness/timing/benchmark.h"

namespace {

const std::string ExamplePath = ROUND_EXAMPLE_PATH;
const std::string WrongPath = WRONG_ROUNDING_PATH;

using CheckedCallsTest = SweepTest;

void InstallRoutine(const std::string& request) { InstallLoadedCandidate(LoadCandidate(request)); }

// Nothing pending, the stack empty (TOP 0 after FNINIT), the control word the one last applied.
void ExpectUnitReinitialised() {
  EXPECT_EQ(ReadControlWord() & 0x1F3F, DefaultControlWord & 0x1F3F);
  EXPECT_EQ(ReadStatusWord() & 0x3800, 0);
  EXPECT_FALSE(UnmaskedExceptionPending());
}

struct TChangeCase {
  const char* request;
  TSweepWidth width;
  const char* text;
  // What the timed run reports, which checks the control word after every call and the rest of
  // the unit after the sweeps; none when the benchmark's values do not make it misbehave.
  const char* benchmarkText;
};

// The flags that FISTP leaves may make the routine's own next instruction fault once it has
// unmasked them: the handler's record then tells which word the routine had loaded.
const TChangeCase Changes[] = {
    {":RoundSingleLeavesValue:single", TSweepWidth::Single, "the routine left 1 value on the x87 register stack",
     "the routine left values on the x87 register stack until it overflowed"},
    {":RoundDoubleUnmasksAll:double", TSweepWidth::Double,
     "the routine changed the x87 control word from 0x1372 to 0x1340",
     "the routine changed the x87 control word from 0x1372 to 0x1340"},
    {":RoundExtendedLeavesValueWhenTiny:extended", TSweepWidth::Extended,
     "the routine left 1 value on the x87 register stack", nullptr},
};

std::string ChangeText(const TUnitWatch& watch) {
  const TFaultWords words{RecordedFaultControlWord(), RecordedFaultStatusWord()};
  return UnitChangeText(watch, TakeRecordedX87Fault() ? std::optional(words) : std::nullopt);
}

TEST_F(CheckedCallsTest, AChangeStopsTheSweepAtItsFirstCall) {
  for (const TChangeCase& c : Changes) {
    SCOPED_TRACE(c.request);
    InstallRoutine(WrongPath + c.request);
    const TWidthReport report = ValidateWidth(c.width, TCallCheck::Checked);
    EXPECT_FALSE(report.Passed());
    EXPECT_FALSE(report.integers.has_value());
    ASSERT_TRUE(report.geometric.unitChange.has_value());
    EXPECT_EQ(report.geometric.valuesTested, 1u);
    const TUnitWatch& watch = *report.geometric.unitChange;
    EXPECT_EQ(watch.controlWord & 0x1F3F, StartupControlWord);
    EXPECT_NE(ChangeText(watch).find(c.text), std::string::npos) << ChangeText(watch);
    ExpectUnitReinitialised();
    if (!c.benchmarkText) continue;

    // Stopped within the first steps.
    const TBenchmarkResult run = BenchmarkChecked(c.width);
    ASSERT_TRUE(run.unitChange.has_value());
    EXPECT_LT(run.steps, 8);
    EXPECT_NE(ChangeText(*run.unitChange).find(c.benchmarkText), std::string::npos) << ChangeText(*run.unitChange);
    ExpectUnitReinitialised();
  }
}

// A fault caught inside the routine: the word in force then is the routine's own.
TEST(UnitChangeTextTest, NamesEveryChange) {
  const TUnitWatch popped{0x1372, 0x0000, 0x1372, 0x0800};
  EXPECT_EQ(UnitChangeText(popped), "the routine took 1 value off the x87 register stack");
  const TUnitWatch both{0x1372, 0x0000, 0x1F72, 0x3000};
  EXPECT_EQ(
      UnitChangeText(both),
      "the routine changed the x87 control word from 0x1372 to 0x1F72 and left 2 values on the x87 register stack");
  const TUnitWatch pending{0x1372, 0x0000, 0x1372, 0x0001};
  EXPECT_EQ(UnitChangeText(pending), "Invalid floating point operation");
  const TUnitWatch masked{0x1372, 0x0000, 0x137F, 0x0000};
  EXPECT_EQ(UnitChangeText(masked, TFaultWords{0x1372, 0x0081}), "Invalid floating point operation");
  EXPECT_EQ(UnitChangeText(masked, TFaultWords{0x1340, 0x0081}),
            "Invalid floating point operation, and the routine changed the x87 control word from 0x1372 to 0x1340");
  // A stack fault: SF with C1 for an overflow, without for an underflow; TOP tells nothing then.
  const TUnitWatch wrapped{0x1372, 0x0000, 0x137F, 0x3800};
  EXPECT_EQ(UnitChangeText(wrapped, TFaultWords{0x1372, 0x02C1}),
            "the routine left values on the x87 register stack until it overflowed");
  EXPECT_EQ(UnitChangeText(wrapped, TFaultWords{0x1300, 0x00C1}),
            "the routine took values off the empty x87 register stack, and changed the x87 control word from "
            "0x1372 to 0x1300");
}

// Checked, a routine that keeps the unit as it found it gives the unchecked sweeps' reports and
// the unchecked runs' step counts, under a control word other than the start-up one.
TEST_F(CheckedCallsTest, AWellBehavedRoutineGivesTheUncheckedResults) {
  Apply(pcSingle, rmUp);
  InstallRoutine(ExamplePath + ":RoundDoubleExample:double");
  const TWidthReport checked = ValidateWidth(TSweepWidth::Double, TCallCheck::Checked);
  const TWidthReport unchecked = ValidateWidth(TSweepWidth::Double);
  EXPECT_TRUE(checked.Passed());
  EXPECT_EQ(checked.geometric.valuesTested, unchecked.geometric.valuesTested);
  ASSERT_TRUE(checked.integers.has_value());
  EXPECT_EQ(checked.integers->valuesTested, 10000000u);

  InstallRoutine(WrongPath + ":RoundSingleTruncating:single");
  const TWidthReport wrong = ValidateWidth(TSweepWidth::Single, TCallCheck::Checked);
  ASSERT_TRUE(wrong.geometric.disagreement.has_value());
  EXPECT_FALSE(wrong.geometric.unitChange.has_value());
  EXPECT_EQ(wrong.geometric.valuesTested, ValidateWidth(TSweepWidth::Single).geometric.valuesTested);

  const TBenchmarkResult run = BenchmarkChecked(TSweepWidth::Single);
  EXPECT_FALSE(run.unitChange.has_value());
  EXPECT_EQ(run.steps, 23710300);
  EXPECT_EQ(run.quotient, -1);
  EXPECT_EQ(ReadControlWord() & 0x1F3F, DefaultControlWord & 0x1F3F);
}

// I1 div I2 with I2 = 0 has no value: the run says so instead of dying of SIGFPE.
TEST_F(CheckedCallsTest, AZeroResultIsADivisionByZero) {
  InstallRoutine(WrongPath + ":RoundDoubleZero:double");
  for (auto run :
       {BenchmarkDouble, +[](TClockFunction clock) { return BenchmarkChecked(TSweepWidth::Double, clock); }}) {
    try {
      run(ReadClock);
      ADD_FAILURE() << "no error";
    } catch (const TWorkbenchError& error) {
      EXPECT_STREQ(error.what(), "Division by zero");
    }
  }
}

}  // namespace
