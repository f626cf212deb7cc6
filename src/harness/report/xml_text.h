// Text put into XML and HTML documents (the JUnit file, the report page), escaped for markup.
#pragma once

#include <string>
#include <string_view>

enum class TXmlEscaping {
  // & < > and ", enough for element text and double-quoted attributes of a page whose text
  // comes from this program.
  Markup,
  // Markup's, and ' and the line ends and tabs as character references (a parser folds a raw
  // line end inside an attribute to a space); what XML 1.0 cannot carry (control bytes, bytes
  // that are not UTF-8) as visible escapes such as \x01, so that the document always parses.
  Complete,
};

std::string XmlEscaped(std::string_view text, TXmlEscaping escaping = TXmlEscaping::Complete);
