#include "harness/unit/unit_case_folder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/errors.h"
#include "harness/report/output_file.h"
#include "harness/unit/unit_case_file.h"
#include "harness/unit/unit_report.h"

namespace {

class TStreamSink : public TUnitCaseLineSink {
 public:
  explicit TStreamSink(std::ostream& out) : out_(out) {}
  void Write(const std::string& line) override { out_ << line << '\n'; }

 private:
  std::ostream& out_;
};

}  // namespace

std::vector<TUnitWorkItem> UnitItemsFromFolder(const TUnitSettings& settings) {
  const std::string& folder = settings.casesDir;
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_directory(folder, error)) throw TWorkbenchError(folder + ": not a folder of case files");
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().extension() == ".txt") paths.push_back(entry.path());
  if (error) throw TWorkbenchError(folder + ": " + error.message());
  std::ranges::sort(paths);
  if (paths.empty()) throw TWorkbenchError(folder + ": no case files (*.txt)");
  std::vector<TUnitWorkItem> items;
  for (const fs::path& path : paths) {
    std::ifstream in(path);
    if (!in) throw TWorkbenchError(path.string() + ": cannot be opened");
    const TUnitCaseFile file = ReadUnitCaseFile(in, path.string());
    for (TSweepWidth width : UnitWidths) {
      if (!settings.Selected(file.operation, width)) continue;
      TUnitWorkItem item;
      item.operation = file.operation;
      item.width = width;
      item.rounding = file.rounding;
      item.fileName = path.filename().string();
      for (const TUnitFileCase& c : file.cases) {
        if (c.width != width) continue;
        item.edges.push_back(c.operand);
        item.fileOutcomes.push_back(c.outcome);
        item.fileLines.push_back(c.line);
      }
      if (!item.edges.empty()) items.push_back(std::move(item));
    }
  }
  return items;
}

void MakeUnitWriteFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw TWorkbenchError(folder + ": " + error.message());
}

TUnitWorkResult RunMaskedItemWritten(const TUnitWorkItem& item, const std::string& folder) {
  TOutputFile out((std::filesystem::path(folder) / UnitCaseFileName(item.operation, item.width, item.rounding)).string());
  WriteUnitCaseFileHeader(out.Stream(), item.operation, item.rounding);
  TStreamSink sink(out.Stream());
  TUnitWorkResult result = RunMaskedItem(item, &sink);
  out.Commit();
  return result;
}

std::vector<TKnownFailure> ReadKnownFailuresFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw TWorkbenchError("cannot open the known-failures file " + path);
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw TWorkbenchError(path + ": cannot be read");
  return ReadKnownFailures(text.str(), path);
}
