#include "harness/report/json_document.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

#include <sys/stat.h>

#include "core/errors.h"
#include "core/text_format.h"

namespace {

// The bytes of the UTF-8 sequence `lead` begins; 0 for a byte that begins none.
std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The parser's message quotes what it last read, which in a file that is not text may be any
// byte: what is not UTF-8 is shown as \xNN, so that the message stays one line of text.
std::string AsText(std::string_view message) {
  std::string text;
  for (std::size_t at = 0; at < message.size();) {
    const auto lead = static_cast<unsigned char>(message[at]);
    const std::size_t length = Utf8Length(lead);
    bool valid = length > 0 && at + length <= message.size();
    for (std::size_t next = 1; valid && next < length; ++next)
      valid = (static_cast<unsigned char>(message[at + next]) & 0xC0) == 0x80;
    if (valid && (lead >= 0x20 || lead == '\t') && lead != 0x7F) {
      text.append(message, at, length);
      at += length;
    } else {
      text += "\\x" + HexDigits(lead, 2);
      ++at;
    }
  }
  return text;
}

}  // namespace

nlohmann::json ReadJsonDocument(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) throw TWorkbenchError("cannot read " + path + ": " + std::strerror(errno));
  if (S_ISDIR(status.st_mode)) throw TWorkbenchError(path + " is a directory, not a JSON document");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TWorkbenchError("cannot read " + path);
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception& error) {
    throw TWorkbenchError(path + ": not JSON: " + AsText(error.what()));
  }
  if (!document.is_object())
    throw TWorkbenchError(path + ": a JSON " + std::string(document.type_name()) + ", not the document of a run");
  return document;
}
