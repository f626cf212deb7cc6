// Test results in the JUnit XML layout that CI systems read (Jenkins' JUnit plug-in, GitLab's
// unit test reports): a <testsuites> root, one <testsuite> per group, one <testcase> per
// verdict, with <failure>, <error> or <skipped> inside. Counts and times are written on every
// suite and on the root, as both readers expect them there.
#pragma once

#include <string>
#include <vector>

struct TJUnitCase {
  enum class TOutcome { Passed, Failed, Error, Skipped };

  std::string ClassName;
  std::string Name;
  double Seconds = 0;
  TOutcome Outcome = TOutcome::Passed;
  // One line for the message attribute (what a CI page lists), and the full text for the body.
  std::string Message;
  std::string Detail;
};

struct TJUnitSuite {
  std::string Name;
  std::vector<TJUnitCase> Cases;
};

// The whole document, UTF-8. Text that XML 1.0 cannot carry (control bytes, bytes that are not
// UTF-8) is written as visible escapes such as \x01, so that the document always parses.
std::string JUnitXml(const std::vector<TJUnitSuite>& suites);
