#include "harness/report/junit_xml.h"

#include <charconv>
#include <cstdint>

namespace {

// Length of the well-formed UTF-8 sequence starting at text[i] that XML 1.0 allows, or 0.
size_t XmlCharacterLength(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return (lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r') ? 1 : 0;
  size_t length = 0;
  uint32_t point = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    point = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    point = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    point = lead & 0x07;
  } else
    return 0;
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    point = (point << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates, U+FFFE/U+FFFF and points past U+10FFFF are not characters XML has.
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kSmallest[length] || (point >= 0xD800 && point <= 0xDFFF) || point == 0xFFFE || point == 0xFFFF ||
      point > 0x10FFFF)
    return 0;
  return length;
}

std::string Escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t length = XmlCharacterLength(text, i);
    if (length == 0) {
      static constexpr char kHex[] = "0123456789abcdef";
      const auto byte = static_cast<unsigned char>(text[i]);
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
      ++i;
      continue;
    }
    switch (text[i]) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      // Kept as written inside attributes too: a parser would fold a raw line end to a space.
      case '\n':
        out += "&#10;";
        break;
      case '\r':
        out += "&#13;";
        break;
      case '\t':
        out += "&#9;";
        break;
      default:
        out.append(text, i, length);
    }
    i += length;
  }
  return out;
}

// Seconds with three decimals, whatever the locale.
std::string SecondsText(double seconds) {
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, seconds < 0 ? 0.0 : seconds, std::chars_format::fixed, 3);
  return error == std::errc() ? std::string(buffer, end) : std::string("0.000");
}

struct TCounts {
  size_t Tests = 0, Failures = 0, Errors = 0, Skipped = 0;
  double Seconds = 0;

  void Add(const TJUnitCase& test) {
    ++Tests;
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
  std::string out = "    <testcase classname=\"" + Escaped(test.ClassName) + "\" name=\"" + Escaped(test.Name) +
                    "\" time=\"" + SecondsText(test.Seconds) + "\"";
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
  out += ">\n      <" + std::string(element) + " message=\"" + Escaped(test.Message) + "\"";
  if (test.Outcome != TJUnitCase::TOutcome::Skipped) out += std::string(" type=\"") + element + "\"";
  if (test.Detail.empty()) return out + "/>\n    </testcase>\n";
  return out + ">" + Escaped(test.Detail) + "</" + element + ">\n    </testcase>\n";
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
      all.Add(test);
      cases += CaseXml(test);
    }
    body += "  <testsuite name=\"" + Escaped(suite.Name) + "\"" + counts.Attributes();
    body += cases.empty() ? "/>\n" : ">\n" + cases + "  </testsuite>\n";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"roundbench\"" + all.Attributes() + ">\n" +
         body + "</testsuites>\n";
}
