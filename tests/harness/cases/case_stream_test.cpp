// Case files read as streams: the verdict of a file read in chunks on many threads is that of one
// thread, its first disagreement and first malformed line named by their lines; the head, lines
// too long to be cases, and the messages' quoting.
#include "harness/cases/case_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "core/candidates.h"
#include "core/control_word.h"
#include "core/errors.h"
#include "harness/cases/case_writer.h"
#include "harness/test_candidates.h"
#include "scratch_folder.h"
#include "x87_fixture.h"

namespace {

class CaseStream : public TScratchFolderTest {};

// The text of `count` random Double cases with the model's results under rmDown, one a line.
std::string RandomDoubleLines(std::uint64_t count) {
  std::ostringstream text;
  WriteCaseLines(text, TSweepWidth::Double, RandomCases(TSweepWidth::Double, 3, 0, count), rmDown);
  return text.str();
}

std::string ErrorOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const TWorkbenchError& error) {
    return error.what();
  }
  return "no error";
}

const TCaseRoutine Ibis = DoubleCandidates[1].routine;

// 600000 cases (about 22 MB, so many chunks on every thread count) with blank lines, CR line
// ends, Single cases between them, and results made wrong at three lines far apart: every
// thread count finds the same three, the first by its line, and counts the widths.
TEST_F(CaseStream, ManyThreadsGiveTheVerdictOfOne) {
  std::vector<std::string> lines;
  std::istringstream in("# rounding down\n" + RandomDoubleLines(600000));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  lines.insert(lines.begin() + 1000, "");
  lines[2000] += "\r";
  lines.insert(lines.begin() + 3000, "3F800000 0000000000000001 00");
  // The last digit of the result changed: a disagreement, whatever the case.
  const auto spoil = [&](std::size_t index) {
    char& digit = lines[index][lines[index].size() - 4];
    digit = digit == '0' ? '1' : '0';
  };
  for (std::size_t index : {590001u, 123457u, 400000u}) spoil(index);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  const std::string path = Put("many.txt", text);

  for (unsigned threads : {1u, 3u, 15u, 64u}) {
    SCOPED_TRACE(threads);
    TCaseFileInput input(path, false);
    EXPECT_EQ(input.Head().rounding, "down");
    const TCaseFileCheck check = CheckCaseFile(Ibis, input, {pcExtended, rmDown, true, threads});
    EXPECT_EQ(check.result.checked, 600000u);
    EXPECT_EQ(check.result.disagreements, 3u);
    ASSERT_TRUE(check.result.first);
    EXPECT_EQ(check.result.first->index, 123458u);  // the line of lines[123457]
    EXPECT_EQ(check.counts, (TCaseCounts{0, 600000, 1}));
  }
}

// Two operands that make the routine change the unit, far apart in the file (in different chunks
// on every thread count): every run names the first one's line and counts the cases before it,
// whichever thread met which first.
TEST_F(CaseStream, AStopNamesTheFirstLineAndCountsTheCasesBeforeIt) {
  std::string text = "# rounding nearest\n";
  for (std::uint64_t i = 0; i < 120000; ++i) {
    // Low twelve bits 0xABC only at the two marks; all others 0.
    const bool mark = i == 29998 || i == 82866;
    const TCaseOperand operand{0x4000000000000000 + (i << 12) + (mark ? 0xABC : 0), 0};
    text += CaseLine(TSweepWidth::Double, operand, ModelStore(TSweepWidth::Double, operand, rmNearest));
  }
  const std::string path = Put("marks.txt", text);
  for (unsigned threads : {1u, 4u, 15u, 64u}) {
    for (int run = 0; run < 3; ++run) {
      SCOPED_TRACE(std::to_string(threads) + " threads, run " + std::to_string(run));
      TCaseFileInput input(path, false);
      TCaseCheckOptions options{pcExtended, rmNearest, false, threads};
      options.checkUnit = true;
      const TCaseFileCheck check = CheckCaseFile(LeavesValueAtMarkDouble, input, options);
      ASSERT_TRUE(check.result.unitChange);
      EXPECT_EQ(check.result.unitChange->index, 30000u);  // the head, then case 29998 at line 30000
      EXPECT_EQ(check.result.checked, 29998u);
    }
  }
}

// Of two malformed lines in different chunks, the first is named, whichever thread meets it first.
TEST_F(CaseStream, TheFirstMalformedLineIsNamed) {
  std::string text = RandomDoubleLines(400000);
  const std::size_t late = text.size() - 100, early = 5000000;
  text[text.find('\n', late) + 1] = 'G';
  text[text.find('\n', early) + 1] = 'X';
  const std::string path = Put("malformed.txt", text);
  const std::uint64_t line =
      1 +
      static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(early), '\n')) + 1;
  for (unsigned threads : {1u, 15u}) {
    TCaseFileInput input(path, false);
    EXPECT_EQ(ErrorOf([&] { SurveyCaseFile(input, threads); }), path + ":" + std::to_string(line) + ": the operand 'X" +
                                                                    text.substr(text.find('\n', early) + 2, 15) +
                                                                    "' is not hexadecimal");
  }
}

TEST_F(CaseStream, HeadsAndWhatTheyRefuse) {
  struct THead {
    std::string text;
    std::string error;  // empty: read
  };
  const THead heads[] = {
      {"# rounding up\n# function f32_to_i64\n3F800000 0000000000000001 00\n", ""},
      {"\n# function f64_to_i64\n# rounding minMag\n", ""},
      {"# function f64_to_ui64\n",
       ":1: the file holds cases of 'f64_to_ui64': its results are ui64, not signed 64-bit integers (i64)"},
      {"# function f64_to_i32\n", ":1: the file holds cases of 'f64_to_i32': its results are i32"},
      {"# function f16_to_i64\n",
       ":1: the file holds cases of 'f16_to_i64': its operands are not Extended, Double or Single"},
      {"# rounding up\n# rounding up\n", ":2: a second '# rounding' line"},
      {"# rounding near_maxMag\n", ":1: the rounding 'near_maxMag' is none of"},
      {"# comment\n", ":1: the head of a case file has only"},
      // A case of another width than the function's is refused at its line.
      {"# function f64_to_i64\n\n3F800000 0000000000000001 00\n", ":3: a single case in a file of f64_to_i64 cases"},
      // A UTF-8 byte-order mark before the head, as some editors write.
      {"\xEF\xBB\xBF# rounding up\n3F800000 0000000000000001 00\n", ""},
      {"\xEF\xBB\xBF"
       "3F800000 0000000000000001 00\n",
       ""},
      // A head line after the first case is named for what it is.
      {"3F800000 0000000000000001 00\n# rounding up\n",
       ":2: a '# rounding' line after the first case: the head of a case file comes before its cases"},
      {"3F800000 0000000000000001 00\n  # function f32_to_i64\n",
       ":2: a '# function' line after the first case: the head of a case file comes before its cases"},
      {"3F800000 0000000000000001 00\n#\n", ":2: a '#' line after the first case: only the head"},
  };
  for (const THead& head : heads) {
    SCOPED_TRACE(head.text);
    const std::string path = Put("head.txt", head.text);
    const std::string error = ErrorOf([&] {
      TCaseFileInput input(path, false);
      SurveyCaseFile(input);
    });
    if (head.error.empty())
      EXPECT_EQ(error, "no error");
    else
      EXPECT_EQ(error.substr(0, path.size() + head.error.size()), path + head.error);
  }
  TCaseFileInput marked(Put("head.txt", "\xEF\xBB\xBF# rounding up\n3F800000 0000000000000001 00\n"), false);
  EXPECT_EQ(marked.Head().rounding, "up");
  EXPECT_EQ(SurveyCaseFile(marked), (TCaseCounts{0, 0, 1}));
  TCaseFileInput input(Put("head.txt", heads[1].text), false);
  EXPECT_EQ(input.Head().rounding, "truncate");
  EXPECT_EQ(input.Head().width, TSweepWidth::Double);
  EXPECT_EQ(input.Head().lines, 3u);
}

// A file that grows while it is read (a generator still writing it) is checked to the length it
// had when it was opened, by every pass.
TEST_F(CaseStream, AGrowingFileIsReadToItsLengthWhenOpened) {
  const std::string path = Put("growing.txt", "# rounding down\n" + RandomDoubleLines(1000));
  TCaseFileInput input(path, true);
  std::ofstream(path, std::ios::app) << RandomDoubleLines(500);
  for (int pass = 0; pass < 3; ++pass) {
    const TCaseFileCheck check = CheckCaseFile(Ibis, input, {pcExtended, rmDown, false, 4});
    EXPECT_EQ(check.result.checked, 1000u) << "pass " << pass;
    EXPECT_TRUE(check.result.Passed());
    std::ofstream(path, std::ios::app) << "not a case\n";
  }
}

// A head followed by many blank lines is read in constant memory: its bytes are not kept.
TEST_F(CaseStream, ALongHeadIsReadAsItGoes) {
  const std::string path =
      Put("blank.txt", "# rounding down\n" + std::string(std::size_t{8} << 20, '\n') + RandomDoubleLines(10));
  TCaseFileInput input(path, false);
  EXPECT_EQ(input.Head().lines, (std::uint64_t{8} << 20) + 1);
  const TCaseFileCheck check = CheckCaseFile(Ibis, input, {pcExtended, rmDown, false, 2});
  EXPECT_EQ(check.result.checked, 10u);
}

// A line longer than any case line ends the reading there, at its line, with nothing more read.
TEST_F(CaseStream, LongLinesAreRefusedAtOnce) {
  const std::string cases = RandomDoubleLines(10);
  const std::string shortPath = Put("long-short.txt", cases + std::string(300, ' ') + "\n" + cases);
  const std::string endless = Put("long-endless.txt", cases + std::string(3 << 20, '0'));
  for (const std::string& path : {shortPath, endless}) {
    TCaseFileInput input(path, false);
    EXPECT_EQ(ErrorOf([&] { SurveyCaseFile(input, 4); }),
              path + ":11: the line is longer than 256 bytes: not a case line");
  }
  // An endless device ends as quickly, read once or copied to be read again.
  for (bool severalPasses : {false, true}) {
    TCaseFileInput input("/dev/zero", severalPasses);
    EXPECT_EQ(ErrorOf([&] { SurveyCaseFile(input); }),
              "/dev/zero:1: the line is longer than 256 bytes: not a case line");
  }
  EXPECT_EQ(ErrorOf([&] { TCaseFileInput input(dir_.string(), false); }),
            dir_.string() + " is a directory, not a case file");
}

// Every hex digit in either case reads as its value; a byte beside the digits' ranges, at any
// place of a field, is refused.
TEST_F(CaseStream, HexDigitsAndTheBytesBesideThem) {
  const std::string upper = "0123456789ABCDEF FEDCBA9876543210 11\n";
  std::string lower = upper;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
  for (const std::string& line : {upper, lower}) {
    TCaseFileInput input(Put("digits.txt", "# rounding up\n" + line), false);
    const TCaseFileCheck check = CheckCaseFile(Ibis, input, {pcExtended, rmUp, true, 1});
    ASSERT_TRUE(check.result.first);
    EXPECT_EQ(check.result.first->operand.bits, 0x0123456789ABCDEFu);
    EXPECT_EQ(check.result.first->expected.result, static_cast<std::int64_t>(0xFEDCBA9876543210u));
    EXPECT_TRUE(check.result.first->expected.invalid && check.result.first->expected.inexact);
  }
  for (std::size_t place : {0u, 5u, 7u, 8u, 15u, 17u, 24u, 32u}) {
    for (const char bad : {'/', ':', '@', 'G', '`', 'g', '\x80', '\xC6', '\xE6'}) {
      std::string line = upper;
      line[place] = bad;
      TCaseFileInput input(Put("digits.txt", "# rounding up\n" + line), false);
      EXPECT_NE(ErrorOf([&] { SurveyCaseFile(input, 1); }), "no error") << place << " " << bad;
    }
  }
}

// Blocks put in any order from several threads are written in the order of the cases; a block
// never put makes Finish refuse instead of waiting for it.
TEST(CaseLineStream, WritesInTheOrderOfTheCases) {
  const std::uint64_t count = 10 * 1000 + 7, block = 1000;
  const TCaseSource source = RandomCases(TSweepWidth::Single, 9, 0, count);
  std::vector<TCaseOperand> cases(count);
  source.fill(0, cases);
  std::vector<TStoreOutcome> outcomes;
  std::string expected;
  for (const TCaseOperand& c : cases) {
    outcomes.push_back(ModelStore(TSweepWidth::Single, c, rmTruncate));
    expected += CaseLine(TSweepWidth::Single, c, outcomes.back());
  }
  const auto put = [&](TCaseLineStream& lines, std::uint64_t b) {
    const std::uint64_t first = b * block, size = std::min(block, count - first);
    lines.Put(first, std::span(cases).subspan(first, size), std::span(outcomes).subspan(first, size));
  };
  std::ostringstream out;
  {
    TCaseLineStream lines(out, TSweepWidth::Single, count, block, 3);
    std::vector<std::thread> threads;
    for (std::uint64_t b = 11; b-- > 0;) threads.emplace_back([&, b] { put(lines, b); });
    for (auto& thread : threads) thread.join();
    lines.Finish();
  }
  EXPECT_EQ(out.str(), expected);
  std::ostringstream partial;
  TCaseLineStream lines(partial, TSweepWidth::Single, count, block, 3);
  put(lines, 0);
  put(lines, 2);
  EXPECT_THROW(lines.Finish(), TWorkbenchError);
}

TEST(QuotedField, CutsLongFieldsAndEscapesControlBytes) {
  EXPECT_EQ(QuotedField("3F80"), "'3F80'");
  EXPECT_EQ(QuotedField(std::string("3F\0"
                                    "80\x1b\\",
                                    7)),
            "'3F\\x0080\\x1B\\\\'");
  EXPECT_EQ(QuotedField(std::string(200, 'A')), "'" + std::string(64, 'A') + "...'");
  EXPECT_EQ(QuotedField("\xC3\xA9"), "'\\xC3\\xA9'");
}

}  // namespace
