// The fields of a case line: operands by their digit count, their bits' text read back at a
// width, and the splitting into fields, as both kinds of case file read them.
#include "harness/cases/case_line.h"

#include <gtest/gtest.h>

#include <array>

namespace {

struct TOperandField {
  const char* field;
  bool read;
  TSweepWidth width;
  TCaseOperand operand;
};

TEST(CaseLine, ReadsOperandsByTheirDigitCount) {
  const TOperandField fields[] = {
      {"3F800000", true, TSweepWidth::Single, {0x3F800000, 0}},
      {"3ff8000000000000", true, TSweepWidth::Double, {0x3FF8000000000000, 0}},
      {"BFFF8000000000000001", true, TSweepWidth::Extended, {0x8000000000000001, 0xBFFF}},
      {"3F8000", false, {}, {}},                // no width has 6 digits
      {"3F80000G", false, {}, {}},              // not hexadecimal
      {"3FFF800000000000000x", false, {}, {}},  // the last of 20
      {"-FFF8000000000000000", false, {}, {}},  // the first of the four
  };
  for (const TOperandField& f : fields) {
    TSweepWidth width{};
    TCaseOperand operand;
    ASSERT_EQ(ReadOperandHex(f.field, width, operand), f.read) << f.field;
    if (!f.read) continue;
    EXPECT_EQ(width, f.width) << f.field;
    EXPECT_EQ(operand, f.operand) << f.field;
    // Written back at its width with upper-case digits; its bits' text read back only at its width.
    std::string upper = f.field;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(OperandHex(width, operand), upper);
    TCaseOperand back;
    EXPECT_TRUE(ReadOperandBits(OperandBitsText(width, operand), width, back));
    EXPECT_EQ(back, operand);
    const TSweepWidth other = width == TSweepWidth::Single ? TSweepWidth::Double : TSweepWidth::Single;
    EXPECT_FALSE(ReadOperandBits(OperandBitsText(width, operand), other, back));
    EXPECT_FALSE(ReadOperandBits(OperandHex(width, operand), width, back)) << "needs its 0x";
  }
}

TEST(CaseLine, SplitsFieldsAtSpacesTabsAndCarriageReturns) {
  std::array<std::string_view, 3> fields;
  EXPECT_EQ(SplitFields(" 3F800000\t0000000000000001  01\r", fields), 3u);
  EXPECT_EQ(fields[0], "3F800000");
  EXPECT_EQ(fields[1], "0000000000000001");
  EXPECT_EQ(fields[2], "01");
  EXPECT_EQ(SplitFields("a b c d e", fields), 5u) << "every field counted, the first three kept";
  EXPECT_EQ(fields[2], "c");
  EXPECT_EQ(SplitFields(" \t\r", fields), 0u);
}

}  // namespace
