// Case files read from text in process: damaged texts refused with their line, what the writer
// writes read back as it was.
#include "harness/cases/case_file.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/errors.h"

namespace {

// Runs the case file reader and writer on strings alone, with no file on disk. Damaged texts go
// through a helper that turns the reader's exception into its message, which must start with the
// name given to the reader, here cases.txt. A well-formed text is then read and checked field by
// field. Last, written cases are compared with their literal text before they are read back, so a
// mistake shared by writer and reader cannot cancel itself out.
std::string ReadError(const std::string& text) {
  std::istringstream in(text);
  try {
    ReadCaseFile(in, "cases.txt");
  } catch (const TWorkbenchError& error) {
    return error.what();
  }
  // A text that is accepted has to fail its row: this reply matches no message of the table, since
  // they all begin with cases.txt.
  return "read without an error";
}

TEST(CaseFile, DamagedTextRefusedWithItsLine) {
  struct TDamage {
    std::string text;
    std::string message;  // how the error starts
  };
  const TDamage damages[] = {
      {"", "cases.txt: the file is empty"},
      {"# rounding sideways\n", "cases.txt:1: the first line must be '# rounding nearest|down|up|truncate'"},
      {"# rounding\n", "cases.txt:1: the first line must be"},
      {"# rounding up \n", "cases.txt:1: the first line must be"},
      {"3F800000 0000000000000001 00\n", "cases.txt:1: the first line must be"},
      {"# rounding up\n3F800000 0000000000000001 00\n\n3F80000 0000000000000001 00\n",
       "cases.txt:4: the operand '3F80000' must have 8 (Single), 16 (Double) or 20 (Extended) hex digits"},
      {"# rounding up\n3F800000 0000000000000001\n", "cases.txt:2: expected three fields (operand, result, flags), found 2"},
      {"# rounding up\n3F800000 0000000000000001 00 00\n", "cases.txt:2: expected three fields (operand, result, flags), found 4"},
      {"# rounding up\n3F8000G0 0000000000000001 00\n", "cases.txt:2: the operand '3F8000G0' is not hexadecimal"},
      {"# rounding up\n+F800000 0000000000000001 00\n", "cases.txt:2: the operand '+F800000' is not hexadecimal"},
      {"# rounding up\n3FFF8000000000000000 0000000000000001 0x\n", "cases.txt:2: the flags '0x'"},
      {"# rounding up\n3F800000 01 00\n", "cases.txt:2: the result '01' must have 16 hex digits"},
      {"# rounding up\n3F800000 00000000000000001 00\n", "cases.txt:2: the result '00000000000000001' must have 16"},
      {"# rounding up\n3F800000 0000000000000001 04\n", "cases.txt:2: the flags '04' must be 2 hex digits of 10 (invalid) and 01 (inexact)"},
      {"# rounding up\n3F800000 0000000000000001 1\n", "cases.txt:2: the flags '1'"},
  };
  for (const TDamage& damage : damages) {
    SCOPED_TRACE(damage.text);
    EXPECT_TRUE(ReadError(damage.text).starts_with(damage.message)) << ReadError(damage.text);
  }
}

// Each width by its number of digits, tabs and CR line ends as spaces, empty lines skipped, and
// each case with its line in the file.
TEST(CaseFile, CasesOfEveryWidthReadWithTheirLines) {
  std::istringstream in("# rounding truncate\r\n"
                        "3F800000 0000000000000001 00\r\n"
                        "\n"
                        "  BFF8000000000000\t FFFFFFFFFFFFFFFF 01\n"
                        "7FFF0000000000000001 8000000000000000 10\n");
  const TCaseFile file = ReadCaseFile(in, "cases.txt");
  // The head line ends in CR here, which must not become part of the name, while the trailing
  // space of '# rounding up ' above is refused.
  EXPECT_EQ(file.rounding, "truncate");
  ASSERT_EQ(file.cases.size(), 3u);
  EXPECT_EQ(file.cases[0].width, TSweepWidth::Single);
  EXPECT_EQ(file.cases[0].operand, (TCaseOperand{0x3F800000, 0}));
  EXPECT_EQ(file.cases[0].outcome.result, 1);
  EXPECT_EQ(file.cases[0].line, 2u);
  EXPECT_EQ(file.cases[1].width, TSweepWidth::Double);
  // Results are two's complement: sixteen F digits read as -1, and an 8 followed by fifteen zeros
  // as INT64_MIN in the last case.
  EXPECT_EQ(file.cases[1].outcome.result, -1);
  EXPECT_TRUE(file.cases[1].outcome.inexact);
  EXPECT_FALSE(file.cases[1].outcome.invalid);
  EXPECT_EQ(file.cases[1].line, 4u);
  EXPECT_EQ(file.cases[2].width, TSweepWidth::Extended);
  // The text puts sign and exponent first, the struct the significand: 7FFF followed by
  // 0000000000000001 gives bits 1 and signExponent 0x7FFF.
  EXPECT_EQ(file.cases[2].operand, (TCaseOperand{1, 0x7FFF}));
  EXPECT_EQ(file.cases[2].outcome.result, INT64_MIN);
  EXPECT_TRUE(file.cases[2].outcome.invalid);
  EXPECT_EQ(file.cases[2].line, 5u);
}

TEST(CaseFile, WrittenCasesReadBackAsTheyWere) {
  // The last member, the line, stays 0 because it is not written out; the reader sets it from the
  // place in the text.
  const std::vector<TFileCase> cases{
      {TSweepWidth::Single, {0x80000001, 0}, {0, false, true}, 0},
      {TSweepWidth::Double, {0x7FF8000000000001, 0}, {INT64_MIN, true, false}, 0},
      {TSweepWidth::Extended, {0xC000000000000000, 0xBFFF}, {-2, false, true}, 0},
      // An unnormal: the file keeps encodings the x87 does not support as written.
      {TSweepWidth::Extended, {0x4000000000000000, 0x4000}, {INT64_MIN, true, false}, 0},
  };
  std::ostringstream out;
  WriteCaseFileHeader(out, "down");
  for (const TFileCase& c : cases) WriteCaseLine(out, c);
  EXPECT_EQ(out.str(),
            "# rounding down\n80000001 0000000000000000 01\n7FF8000000000001 8000000000000000 10\n"
            "BFFFC000000000000000 FFFFFFFFFFFFFFFE 01\n40004000000000000000 8000000000000000 10\n");
  std::istringstream in(out.str());
  const TCaseFile file = ReadCaseFile(in, "written.txt");
  EXPECT_EQ(file.rounding, "down");
  ASSERT_EQ(file.cases.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(file.cases[i].width, cases[i].width) << i;
    EXPECT_EQ(file.cases[i].operand, cases[i].operand) << i;
    EXPECT_EQ(file.cases[i].outcome.result, cases[i].outcome.result) << i;
    EXPECT_EQ(file.cases[i].outcome.invalid, cases[i].outcome.invalid) << i;
    EXPECT_EQ(file.cases[i].outcome.inexact, cases[i].outcome.inexact) << i;
    EXPECT_EQ(file.cases[i].line, i + 2) << i;
  }
}

}  // namespace
