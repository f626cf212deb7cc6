#include "harness/report/json_document.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/errors.h"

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
    throw TWorkbenchError(path + ": not JSON: " + error.what());
  }
  if (!document.is_object())
    throw TWorkbenchError(path + ": a JSON " + std::string(document.type_name()) + ", not the document of a run");
  return document;
}
