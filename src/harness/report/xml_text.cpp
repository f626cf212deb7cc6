#include "harness/report/xml_text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// Length of the well-formed UTF-8 sequence starting at text[i] that XML 1.0 allows, or 0.
size_t XmlCharacterLength(std::string_view text, size_t i) {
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

// The characters written otherwise: the markup ones always, the others in a complete escaping
// (line ends and tabs kept as written inside attributes too: a parser would fold a raw line end
// to a space).
struct TEscape {
  char character;
  const char* written;
  bool markup;
};
constexpr TEscape Escapes[] = {{'&', "&amp;", true},   {'<', "&lt;", true},     {'>', "&gt;", true},
                               {'"', "&quot;", true},  {'\'', "&apos;", false}, {'\n', "&#10;", false},
                               {'\r', "&#13;", false}, {'\t', "&#9;", false}};

}  // namespace

std::string XmlEscaped(std::string_view text, TXmlEscaping escaping) {
  const bool complete = escaping == TXmlEscaping::Complete;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t length = complete ? XmlCharacterLength(text, i) : 1;
    if (length == 0) {
      static constexpr char kHex[] = "0123456789abcdef";
      const auto byte = static_cast<unsigned char>(text[i]);
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
      ++i;
      continue;
    }
    const auto escape = std::find_if(std::begin(Escapes), std::end(Escapes), [&](const TEscape& e) {
      return e.character == text[i] && (complete || e.markup);
    });
    if (escape != std::end(Escapes))
      out += escape->written;
    else
      out.append(text, i, length);
    i += length;
  }
  return out;
}
