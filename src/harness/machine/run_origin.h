// Where a run ran and what it ran, kept in the record of every run whose shards are merged: the
// program's version, the machine, for each routine loaded from a shared object the library's
// path and SHA-256, and the command line that started it. Parts of one run must agree on all but the path and the host:
// a merge of parts run by other code, or on another CPU model, would be no run at all.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "harness/routine.h"

struct TLibraryRecord {
  std::string label;   // the routine's
  std::string path;    // as loaded, made absolute
  std::string sha256;  // of the file's content, 64 lowercase hex digits
  friend bool operator==(const TLibraryRecord&, const TLibraryRecord&) = default;
};

struct TRunOrigin {
  std::string version;   // of the program
  std::string cpuModel;  // "model name" of /proc/cpuinfo
  std::string kernel;
  std::string host;  // the node's name
  std::vector<TLibraryRecord> libraries;
  std::vector<std::string> commandLine;  // what started it (none in a record written before)
};

// This process's origin for a run of `routines` (their libraries read and hashed now).
TRunOrigin ReadRunOrigin(const std::vector<TRoutine>& routines);

nlohmann::ordered_json RunOriginJson(const TRunOrigin& origin);
// TWorkbenchError for a document that is not such a record.
TRunOrigin RunOriginFromJson(const nlohmann::json& document);

// The parts' origins, each named by its file: TWorkbenchError naming the part and what differs
// from the first part's (the version, the CPU model, a routine's library) otherwise.
void CheckSameOrigin(const std::vector<std::string>& names, const std::vector<TRunOrigin>& origins);

// "the machine of NAME (HOST, CPU MODEL)": where a merged run's finding was made.
std::string MachineOf(const std::string& name, const TRunOrigin& origin);

// The SHA-256 of a file's content in lowercase hex; TWorkbenchError when it cannot be read.
std::string FileSha256(const std::string& path);
