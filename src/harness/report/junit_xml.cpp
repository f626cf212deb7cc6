/*
 * Renders test suites as one JUnit XML string. The opening tags carry totals, so each suite's
 * cases are rendered and counted first and its tag is put in front of them afterwards; the root
 * element is assembled last in the same way. One pass over the cases feeds both the suite's tally
 * and the overall one.
 */
#include "harness/report/junit_xml.h"

#include <charconv>

#include "harness/report/xml_text.h"

namespace {

// Seconds with three decimals, whatever the locale.
std::string SecondsText(double seconds) {
  char buffer[64];
  // A negative time is written as zero, and a number whose fixed notation does not fit the buffer
  // falls back to "0.000".
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, seconds < 0 ? 0.0 : seconds, std::chars_format::fixed, 3);
  return error == std::errc() ? std::string(buffer, end) : std::string("0.000");
}

struct TCounts {
  size_t Tests = 0, Failures = 0, Errors = 0, Skipped = 0;
  double Seconds = 0;

  void Add(const TJUnitCase& test) {
    ++Tests;
    // Each comparison adds 0 or 1, so a passed case raises only Tests and the time.
    Failures += test.Outcome == TJUnitCase::TOutcome::Failed;
    Errors += test.Outcome == TJUnitCase::TOutcome::Error;
    Skipped += test.Outcome == TJUnitCase::TOutcome::Skipped;
    Seconds += test.Seconds;
  }
  std::string Attributes() const {
    return " tests=\"" + std::to_string(Tests) + "\" failures=\"" + std::to_string(Failures) + "\" errors=\"" +
           std::to_string(Errors) + "\" skipped=\"" + std::to_string(Skipped) + "\" time=\"" + SecondsText(Seconds) +
           "\"";
  }
};

std::string CaseXml(const TJUnitCase& test) {
  std::string out = "    <testcase classname=\"" + XmlEscaped(test.ClassName) + "\" name=\"" + XmlEscaped(test.Name) +
                    "\" time=\"" + SecondsText(test.Seconds) + "\"";
  // Stays null only for Passed, which returns from the switch before the pointer is used.
  const char* element = nullptr;
  switch (test.Outcome) {
    case TJUnitCase::TOutcome::Passed:
      return out + "/>\n";
    case TJUnitCase::TOutcome::Failed:
      element = "failure";
      break;
    case TJUnitCase::TOutcome::Error:
      element = "error";
      break;
    case TJUnitCase::TOutcome::Skipped:
      element = "skipped";
      break;
  }
  out += ">\n      <" + std::string(element) + " message=\"" + XmlEscaped(test.Message) + "\"";
  if (test.Outcome != TJUnitCase::TOutcome::Skipped) out += std::string(" type=\"") + element + "\"";
  // Without a detail text the element closes itself; otherwise the detail becomes its body.
  if (test.Detail.empty()) return out + "/>\n    </testcase>\n";
  return out + ">" + XmlEscaped(test.Detail) + "</" + element + ">\n    </testcase>\n";
}

}  // namespace

std::string JUnitXml(const std::vector<TJUnitSuite>& suites) {
  TCounts all;
  std::string body;
  for (const TJUnitSuite& suite : suites) {
    TCounts counts;
    std::string cases;
    for (const TJUnitCase& test : suite.Cases) {
      counts.Add(test);
      // The overall time sums the unrounded case times, so it can differ in the last decimal from
      // the sum of the printed suite times.
      all.Add(test);
      cases += CaseXml(test);
    }
    body += "  <testsuite name=\"" + XmlEscaped(suite.Name) + "\"" + counts.Attributes();
    // A suite without cases still appears, as a self-closing element with zero counts.
    body += cases.empty() ? "/>\n" : ">\n" + cases + "  </testsuite>\n";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"roundbench\"" + all.Attributes() + ">\n" +
         body + "</testsuites>\n";
}
