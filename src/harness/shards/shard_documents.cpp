#include "harness/shards/shard_documents.h"

#include <nlohmann/json.hpp>

#include "core/errors.h"
#include "harness/cases/case_merge.h"
#include "harness/cases/case_views.h"
#include "harness/exhaustive/exhaustive_views.h"
#include "harness/report/json_document.h"

namespace {

struct TDocument {
  std::string name;
  nlohmann::json document;
};

// Whether the part is an exhaustive run's (a flag of the document), a case run's otherwise.
bool IsExhaustive(const TDocument& part) {
  const auto flag = part.document.find("exhaustive");
  if (flag == part.document.end()) return false;
  if (!flag->is_boolean()) throw TWorkbenchError(part.name + ": its \"exhaustive\" is not true or false");
  return flag->get<bool>();
}

// Each part's record read from its document, as {name, record}; a document that holds no such
// record is refused naming the part.
template <typename Part, typename Read>
std::vector<Part> ReadRecords(const std::vector<TDocument>& parts, Read read) {
  std::vector<Part> records;
  for (const TDocument& part : parts) {
    try {
      records.push_back({part.name, read(part.document)});
    } catch (const TWorkbenchError& error) {
      throw TWorkbenchError(part.name + ": " + error.what());
    }
  }
  return records;
}

}  // namespace

std::variant<TCaseRunReport, TExhaustiveRun> MergeShardDocuments(const std::vector<std::string>& files) {
  std::vector<TDocument> parts;
  for (const std::string& name : files) parts.push_back({name, ReadJsonDocument(name)});
  const bool exhaustive = IsExhaustive(parts.at(0));
  for (const TDocument& part : parts)
    if (IsExhaustive(part) != exhaustive)
      throw TWorkbenchError(part.name + ": not a shard of the same kind of run as " + parts[0].name);
  if (exhaustive) return MergeExhaustiveRuns(ReadRecords<TExhaustivePart>(parts, ExhaustiveRunFromJson));
  return MergeCaseRuns(ReadRecords<TCasePart>(parts, CaseReportFromJson));
}
