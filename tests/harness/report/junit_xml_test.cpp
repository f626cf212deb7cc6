// The JUnit document is read back by xmllint, as a CI system's parser would read it: it must be
// well-formed whatever the names and messages hold, and carry the counts the readers show.
#include "harness/report/junit_xml.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include "cli/run_process.h"

namespace {

class JUnitXmlTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/junit-test-XXXXXX";
    const int descriptor = mkstemp(pattern);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    Path_ = pattern;
  }
  void TearDown() override { unlink(Path_.c_str()); }

  // The result of xmllint's XPath expression on DOCUMENT, or "ERROR" when it is not well-formed.
  std::string XPath(const std::string& document, const std::string& expression) {
    std::ofstream(Path_) << document;
    std::string quoted;
    for (char c : expression) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    const std::string command = "xmllint --noout " + Path_ + " 2>/dev/null && xmllint --xpath '" + quoted + "' " +
                                Path_ + " 2>/dev/null || echo ERROR";
    std::string out = RunProcess("/bin/sh", {"-c", command}).out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  std::string Path_;
};

TEST_F(JUnitXmlTest, CountsOnRootAndSuites) {
  const std::vector<TJUnitSuite> suites = {
      {"validate",
       {{"validate.double", "RoundDoubleIbis", 0.5, TJUnitCase::TOutcome::Passed, "", ""},
        {"validate.double", "RoundDoubleRTL", 0.25, TJUnitCase::TOutcome::Failed, "first disagreement at 2.5",
         "result 3, reference 2"},
        {"validate.single", "RoundSingleX", 0, TJUnitCase::TOutcome::Error, "the routine ended the process", ""}}},
      {"unit", {{"unit.fist16", "nearest", 1, TJUnitCase::TOutcome::Skipped, "not run", ""}}},
      {"empty", {}}};
  const std::string document = JUnitXml(suites);
  EXPECT_EQ(XPath(document, "string(/testsuites/@tests)"), "4");
  EXPECT_EQ(XPath(document, "string(/testsuites/@failures)"), "1");
  EXPECT_EQ(XPath(document, "string(/testsuites/@errors)"), "1");
  EXPECT_EQ(XPath(document, "string(/testsuites/@skipped)"), "1");
  EXPECT_EQ(XPath(document, "string(/testsuites/@time)"), "1.750");
  EXPECT_EQ(XPath(document, "count(/testsuites/testsuite)"), "3");
  EXPECT_EQ(XPath(document, "string(/testsuites/testsuite[1]/@failures)"), "1");
  EXPECT_EQ(XPath(document, "string(/testsuites/testsuite[1]/@time)"), "0.750");
  EXPECT_EQ(XPath(document, "string(/testsuites/testsuite[3]/@tests)"), "0");
  EXPECT_EQ(XPath(document, "string(//testcase[@name='RoundDoubleRTL']/failure/@message)"),
            "first disagreement at 2.5");
  EXPECT_EQ(XPath(document, "string(//testcase[@name='RoundDoubleRTL']/failure)"), "result 3, reference 2");
  EXPECT_EQ(XPath(document, "count(//testcase[@name='RoundDoubleIbis']/*)"), "0");
  EXPECT_EQ(XPath(document, "string(//testcase[@name='RoundSingleX']/error/@type)"), "error");
  EXPECT_EQ(XPath(document, "count(//testcase/skipped)"), "1");
}

// Markup characters come back as written; what XML cannot carry comes back as a visible escape.
TEST_F(JUnitXmlTest, AnyTextKeepsTheDocumentWellFormed) {
  const struct {
    std::string Written, ReadBack;
  } rows[] = {
      {"a < b && c > \"d\" 'e'", "a < b && c > \"d\" 'e'"},
      {"tab\there", "tab\there"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"bell\x07 escape\x1b", "bell\\x07 escape\\x1b"},
      {"bad utf-8 \xff\xfe end", "bad utf-8 \\xff\\xfe end"},
      {"cut \xc3", "cut \\xc3"},
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
      {"ok \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "ok \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"]]> and &amp;", "]]> and &amp;"},
  };
  for (const auto& row : rows) {
    const std::string document = JUnitXml(
        {{row.Written, {{row.Written, row.Written, 0, TJUnitCase::TOutcome::Failed, row.Written, row.Written}}}});
    EXPECT_EQ(XPath(document, "string(//testcase/@name)"), row.ReadBack) << row.ReadBack;
    EXPECT_EQ(XPath(document, "string(//testcase/failure)"), row.ReadBack) << row.ReadBack;
    EXPECT_EQ(XPath(document, "string(//testsuite/@name)"), row.ReadBack) << row.ReadBack;
  }
}

// An attribute holding a line end keeps it (a raw one would be folded to a space by the parser).
TEST_F(JUnitXmlTest, LineEndsInAttributesSurvive) {
  const std::string document = JUnitXml({{"s", {{"c", "n", 0, TJUnitCase::TOutcome::Failed, "two\nlines", ""}}}});
  EXPECT_EQ(XPath(document, "string-length(//failure/@message)"), "9");
  EXPECT_EQ(XPath(document, "contains(//failure/@message, ' ')"), "false");
}

}  // namespace
