/*
 * Reads a file as JSON and returns its top-level object, reporting failures as TUsageError with
 * the path in the message.
 */
#include "cli/json_document.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "cli/usage_error.h"

nlohmann::json ReadJsonDocument(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) throw TUsageError("cannot read " + path + ": " + std::strerror(errno));
  // Opening a directory for reading can succeed on Linux, and the failure would then surface as a
  // misleading parse error.
  if (S_ISDIR(status.st_mode)) throw TUsageError(path + " is a directory, not a JSON document");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TUsageError("cannot read " + path);
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception& error) {
    throw TUsageError(path + ": not JSON: " + error.what());
  }
  if (!document.is_object())
    throw TUsageError(path + ": a JSON " + std::string(document.type_name()) + ", not the document of a run");
  return document;
}
