/*
 * Takes rounding routines out of shared libraries and runs them through the program's own slots. A
 * request is split into path, symbol and width, the loader turns it into a candidate, and
 * installing the candidate sets the global function pointer for its width, through which the tests
 * and the validation sweeps then reach it. The parsing tests touch no file; the later ones draw on
 * two built libraries, one with correct example routines and one with truncating ones.
 */
#include "harness/isolation/loaded_candidate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "core/candidates.h"
#include "core/control_word.h"
#include "core/errors.h"
#include "harness/sweep_fixture.h"
#include "harness/sweeps/validation.h"

namespace {

const std::string ExamplePath = ROUND_EXAMPLE_PATH;
const std::string WrongPath = WRONG_ROUNDING_PATH;

struct TParseCase {
  const char* text;
  const char* path;
  const char* symbol;
  TSweepWidth width;
  const char* label = "";
};

// Fields are taken from the end because a path may itself hold colons: a:b:c:Mine:single gives the
// path a:b:c. In lib.so:f:extended:new-build the last field is no width but the one before it is,
// so it is the label. In a:double:single the last field is a width, so double remains the symbol.
TEST(ParseLoadRequestTest, SplitsFromTheRight) {
  const TParseCase cases[] = {
      {"./round.so:RoundSingleMine:single", "./round.so", "RoundSingleMine", TSweepWidth::Single},
      {"/opt/x:y/lib.so:Mine:double", "/opt/x:y/lib.so", "Mine", TSweepWidth::Double},
      {"lib.so:Mine:extended", "lib.so", "Mine", TSweepWidth::Extended},
      {"a:b:c:Mine:single", "a:b:c", "Mine", TSweepWidth::Single},
      // A label of its own, after the width: two builds of one routine side by side.
      {"old.so:f:double:old", "old.so", "f", TSweepWidth::Double, "old"},
      {"/opt/x:y/lib.so:f:extended:new-build", "/opt/x:y/lib.so", "f", TSweepWidth::Extended, "new-build"},
      // A last field that names a width is the width: the label-less form.
      {"a:double:single", "a", "double", TSweepWidth::Single},
  };
  for (const auto& c : cases) {
    const TLoadRequest request = ParseLoadRequest(c.text);
    EXPECT_EQ(request.path, c.path) << c.text;
    EXPECT_EQ(request.symbol, c.symbol) << c.text;
    EXPECT_EQ(request.width, c.width) << c.text;
    EXPECT_EQ(request.label, c.label) << c.text;
  }
}

// Too few fields or an empty path or symbol fail the form, while a bad third field is blamed on
// the width, which is case-sensitive. The label is whatever follows the width, so a:b is refused
// for its colon and does not shift the split. Messages show white space and control bytes in hex,
// a newline as \x0A, which keeps the error on one line.
TEST(ParseLoadRequestTest, RefusesBadSyntaxAndBadWidths) {
  const struct {
    // The literal holding \x85 is broken before the b because a hex escape takes in every hex
    // digit after it, and \x85b would be one character out of range.
    const char* text;
    const char* message;
  } cases[] = {
      {"lib.so", "'lib.so' is not of the form PATH:SYMBOL:WIDTH[:LABEL]"},
      {"lib.so:single", "'lib.so:single' is not of the form PATH:SYMBOL:WIDTH[:LABEL]"},
      {"lib.so::single", "'lib.so::single' is not of the form PATH:SYMBOL:WIDTH[:LABEL]"},
      {":Mine:single", "':Mine:single' is not of the form PATH:SYMBOL:WIDTH[:LABEL]"},
      {"", "'' is not of the form PATH:SYMBOL:WIDTH[:LABEL]"},
      {"lib.so:Mine:float", "'float' is not a width: use extended, double or single"},
      {"lib.so:Mine:Single", "'Single' is not a width: use extended, double or single"},
      {"lib.so:Mine:", "'' is not a width: use extended, double or single"},
      {"lib.so:Mine:double:", "'lib.so:Mine:double:': the LABEL after the width is empty"},
      {"x.so:Good:double:a:b", "'x.so:Good:double:a:b': the LABEL 'a:b' after the width holds ':'"},
      // A label is one field of a report line, shown as it stands: nothing that could fake a
      // line, a field or a terminal's state.
      {"x.so:Good:double:a\nFAKE\tPassed",
       "'x.so:Good:double:a\\x0AFAKE\\x09Passed': the LABEL 'a\\x0AFAKE\\x09Passed' holds white space or a control "
       "character"},
      {"x.so:Good:double:my label",
       "'x.so:Good:double:my\\x20label': the LABEL 'my\\x20label' holds white space or a control character"},
      {"x.so:Good:double:\x1b[31mred",
       "'x.so:Good:double:\\x1B[31mred': the LABEL '\\x1B[31mred' holds white space or a control character"},
      {"x.so:Good:double:a\xc2\x85"
       "b",
       "'x.so:Good:double:a\\xC2\\x85b': the LABEL 'a\\xC2\\x85b' holds white space or a control character"},
  };
  for (const auto& c : cases) {
    try {
      ParseLoadRequest(c.text);
      ADD_FAILURE() << c.text << ": accepted";
    } catch (const TWorkbenchError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// Turns the outcome of a load into text, so that one comparison covers refusal and success alike.
// Other exception types pass through and fail the test.
std::string LoadError(const std::string& text) {
  try {
    LoadCandidate(text);
  } catch (const TWorkbenchError& e) {
    return e.what();
  }
  return "loaded";
}

TEST(LoadCandidateTest, ReportsMissingFilesSymbolsAndFilesThatAreNotLibraries) {
  EXPECT_EQ(LoadError("/nonexistent/round.so:Mine:single"), "No such file: '/nonexistent/round.so'");
  EXPECT_EQ(LoadError(ExamplePath + ":RoundSingleMissing:single"),
            "No symbol 'RoundSingleMissing' in '" + ExamplePath + "'");
  // This source file exists but is no shared library, so it passes the check for a missing file
  // and fails in the loading itself.
  const std::string notLibrary = std::string(TEST_SOURCE_DIR) + "/isolation/loaded_candidate_test.cpp";
  EXPECT_EQ(LoadError(notLibrary + ":Mine:single").rfind("Cannot load '" + notLibrary + "': ", 0), 0u);
  EXPECT_EQ(LoadError(ExamplePath + ":RoundSingleExample:half"),
            "'half' is not a width: use extended, double or single");
}

// A name without '/' is a file in the current directory, not a library on the search path.
TEST(LoadCandidateTest, ANameWithoutSlashIsAFileInTheCurrentDirectory) {
  const auto before = std::filesystem::current_path();
  // dlopen looks up a name without a slash on the library search path, where libc.so.6 would be
  // found; the refusal shows that the search is not used.
  EXPECT_EQ(LoadError("libc.so.6:abs:single"), "No such file: 'libc.so.6'");
  std::filesystem::current_path(std::filesystem::path(ExamplePath).parent_path());
  const std::string file = std::filesystem::path(ExamplePath).filename();
  EXPECT_EQ(LoadError(file + ":RoundSingleExample:single"), "loaded");
  std::filesystem::current_path(before);
}

using LoadedCandidateTest = SweepTest;

// Under each rounding mode the loaded routine, called through its slot, rounds as the reference.
TEST_F(LoadedCandidateTest, LoadsEachWidthAndInstallsItInItsSlot) {
  const TLoadedCandidate extended = LoadCandidate(ExamplePath + ":RoundExtendedExample:extended");
  const TLoadedCandidate dbl = LoadCandidate(ExamplePath + ":RoundDoubleExample:double");
  const TLoadedCandidate single = LoadCandidate(ExamplePath + ":RoundSingleExample:single");
  // The request has no LABEL, so the symbol serves as the candidate's label.
  EXPECT_EQ(extended.label, "RoundExtendedExample");
  EXPECT_EQ(extended.Width(), TSweepWidth::Extended);
  EXPECT_EQ(dbl.Width(), TSweepWidth::Double);
  EXPECT_EQ(single.Width(), TSweepWidth::Single);
  InstallLoadedCandidate(extended);
  InstallLoadedCandidate(dbl);
  InstallLoadedCandidate(single);
  EXPECT_EQ(RoundExtendedFunction, extended.Extended());
  EXPECT_EQ(RoundDoubleFunction, dbl.Double());
  EXPECT_EQ(RoundSingleFunction, single.Single());

  for (unsigned rounding : AllRoundings) {
    ApplyRoundingControl(rounding);
    // The ties 2.5 and -2.5 tell the modes apart: to nearest they give 2 and -2, upward 3 and -2,
    // downward 2 and -3. 1e-35 becomes 1 only when rounding up, and the last value is -2^63, the
    // lowest a signed 64-bit integer holds.
    for (long double value : {2.5L, -2.5L, 2.7L, -2.7L, 0.49999L, 1e-35L, -9223372036854775808.0L}) {
      EXPECT_EQ(RoundExtendedFunction(value), ReferenceRoundExtended(value)) << rounding << " " << value;
      EXPECT_EQ(RoundDoubleFunction(double(value)), ReferenceRoundDouble(double(value))) << rounding << " " << value;
      EXPECT_EQ(RoundSingleFunction(float(value)), ReferenceRoundSingle(float(value))) << rounding << " " << value;
    }
  }
  EXPECT_FALSE(UnmaskedExceptionPending());
}

TEST_F(LoadedCandidateTest, ARoutineIsOnlyHandedOutAtItsOwnWidth) {
  const TLoadedCandidate single = LoadCandidate(ExamplePath + ":RoundSingleExample:single");
  try {
    // The accessor throws instead of returning a pointer of the wrong type, through which a float
    // routine would be called with a double argument.
    single.Double();
    ADD_FAILURE() << "a single routine handed out as a double one";
  } catch (const TWorkbenchError& e) {
    EXPECT_STREQ(e.what(), "RoundSingleExample is a single routine");
  }
}

TEST_F(LoadedCandidateTest, AWrongRoutineLoadsAndRoundsWrongly) {
  const TLoadedCandidate truncating = LoadCandidate(WrongPath + ":RoundDoubleTruncating:double");
  InstallLoadedCandidate(truncating);
  // Truncation is wrong only relative to the mode in force: under rounding towards zero both
  // routines would return 2 for 2.7.
  ApplyRoundingControl(rmNearest);
  EXPECT_EQ(ReferenceRoundDouble(2.7), 3);
  EXPECT_EQ(RoundDoubleFunction(2.7), 2);
  EXPECT_EQ(RoundDoubleFunction(-2.7), -2);
}

// Installed in its slot, a loaded routine goes through the same sweeps as a built-in one: the
// example passes both sweeps of its width, the truncating one fails the geometric sweep at the
// first value above one half under rmNearest.
TEST_F(LoadedCandidateTest, LoadedRoutinesRunTheValidationSweeps) {
  const struct {
    const char* symbol;
    TSweepWidth width;
  } widths[] = {{"Extended", TSweepWidth::Extended}, {"Double", TSweepWidth::Double}, {"Single", TSweepWidth::Single}};
  ApplyRoundingControl(rmNearest);
  for (const auto& w : widths) {
    const std::string name = RoundWidthName(w.width).data();
    InstallLoadedCandidate(LoadCandidate(ExamplePath + ":Round" + w.symbol + "Example:" + name));
    const TWidthReport good = ValidateWidth(w.width);
    EXPECT_TRUE(good.Passed()) << w.symbol;
    ASSERT_TRUE(good.integers.has_value()) << w.symbol;
    EXPECT_EQ(good.integers->valuesTested, 10000000u) << w.symbol;

    InstallLoadedCandidate(LoadCandidate(WrongPath + ":Round" + w.symbol + "Truncating:" + name));
    const TWidthReport wrong = ValidateWidth(w.width);
    EXPECT_FALSE(wrong.Passed()) << w.symbol;
    // A failed geometric sweep ends the validation, so the integer sweep has no report.
    EXPECT_FALSE(wrong.integers.has_value()) << w.symbol;
    ASSERT_TRUE(wrong.geometric.disagreement.has_value()) << w.symbol;
    // At exactly 0.5 nearest rounding goes to the even 0, as truncation does, so the first
    // disagreement lies strictly above it. The bound of 0.50006 requires a sweep value within
    // about 0.012 percent of one half.
    EXPECT_EQ(wrong.geometric.disagreement->reference, 1) << w.symbol;
    EXPECT_EQ(wrong.geometric.disagreement->candidate, 0) << w.symbol;
    EXPECT_GT(wrong.geometric.disagreement->argument.value, 0.5L) << w.symbol;
    EXPECT_LT(wrong.geometric.disagreement->argument.value, 0.50006L) << w.symbol;
  }
}

}  // namespace
