/*
 * Connects the unit check with its files on disk. For reading, a folder's case files are listed,
 * parsed and split by width into work items, and the selected combinations left without cases are
 * reported. For writing, an item is run with a sink that streams each case line into an output
 * file, committed only once the run has returned. Reproducer programs and the known-failures list
 * go through here too, and failures to read or write surface as TWorkbenchError.
 */
#include "harness/unit/unit_case_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/control_settings.h"
#include "core/errors.h"
#include "harness/report/output_file.h"
#include "harness/unit/unit_case_file.h"
#include "harness/unit/unit_report.h"
#include "harness/unit/unit_reproducer_program.h"

namespace {

// Adds the line end that UnitCaseLine leaves out. It only refers to the stream, which must outlive
// it.
class TStreamSink : public TUnitCaseLineSink {
 public:
  explicit TStreamSink(std::ostream& out) : out_(out) {}
  void Write(const std::string& line) override { out_ << line << '\n'; }

 private:
  std::ostream& out_;
};

}  // namespace

std::vector<std::string> UnitCaseFilesIn(const std::string& folder, std::error_code* error) {
  std::error_code own;
  std::vector<std::string> names;
  // Given an error code, the iterator's constructor does not throw for a folder it cannot open but
  // equals the end, so the loop adds no name. `own` takes the error of a caller that did not ask
  // for it.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error ? *error : own))
    if (entry.path().extension() == ".txt") names.push_back(entry.path().filename().string());
  // A directory is listed in no particular order; sorting keeps the order of the work items the
  // same from run to run.
  std::ranges::sort(names);
  return names;
}

std::vector<TUnitWorkItem> UnitItemsFromFolder(const TUnitSettings& settings, std::vector<TUnitNotProbed>& missing) {
  const std::string& folder = settings.casesDir;
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_directory(folder, error)) throw TWorkbenchError(folder + ": not a folder of case files");
  const std::vector<std::string> names = UnitCaseFilesIn(folder, &error);
  if (error) throw TWorkbenchError(folder + ": " + error.message());
  if (names.empty()) throw TWorkbenchError(folder + ": no case files (*.txt)");
  std::vector<TUnitWorkItem> items;
  for (const std::string& name : names) {
    const fs::path path = fs::path(folder) / name;
    std::ifstream in(path);
    if (!in) throw TWorkbenchError(path.string() + ": cannot be opened");
    const TUnitCaseFile file = ReadUnitCaseFile(in, path.string());
    if (file.cases.empty()) throw TWorkbenchError(path.string() + ": no cases (only the head lines)");
    // A file may hold operands of several widths: each selected width gets an item of its own,
    // with the file's operation and rounding.
    for (TSweepWidth width : UnitWidths) {
      if (!settings.Selected(file.operation, width)) continue;
      TUnitWorkItem item;
      item.operation = file.operation;
      item.width = width;
      item.rounding = file.rounding;
      item.fileName = path.filename().string();
      // The three lists run in parallel: the same index gives a case's operand, its expected
      // outcome and its line in the file.
      for (const TUnitFileCase& c : file.cases) {
        if (c.width != width) continue;
        item.edges.push_back(c.operand);
        item.fileOutcomes.push_back(c.outcome);
        item.fileLines.push_back(c.line);
      }
      // A width without cases makes no item, which is how the search below finds it missing.
      if (!item.edges.empty()) items.push_back(std::move(item));
    }
  }
  // What was asked for (everything, by default) and has no cases is named.
  for (TX87Operation operation : AllX87Operations)
    for (TSweepWidth width : UnitWidths) {
      // A combination the unit check has no group for is not reported as missing.
      if (!settings.Selected(operation, width) || !UnitGroupHas(operation, width)) continue;
      std::string roundings;
      unsigned count = 0;
      for (unsigned rounding = 0; rounding < 4; ++rounding)
        if (std::ranges::none_of(items, [&](const TUnitWorkItem& item) {
              return item.operation == operation && item.width == width && item.rounding == rounding;
            })) {
          // The first name follows a space and later ones a comma: with two roundings missing the
          // text ends as " down, up". With all four missing the group is named alone.
          roundings += std::string(count++ ? ", " : " ") + RoundingName(rounding);
        }
      const std::string group = std::string(X87OperationName(operation)) + " " + std::string(RoundWidthName(width));
      if (count != 0) missing.push_back({count == 4 ? group : group + roundings, "no case file"});
    }
  return items;
}

// A folder that already exists is no error.
void MakeUnitWriteFolder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw TWorkbenchError(folder + ": " + error.message());
}

TUnitWorkResult RunMaskedItemWritten(const TUnitWorkItem& item, const std::string& folder) {
  TOutputFile out(
      (std::filesystem::path(folder) / UnitCaseFileName(item.operation, item.width, item.rounding)).string());
  WriteUnitCaseFileHeader(out.Stream(), item.operation, item.rounding);
  TStreamSink sink(out.Stream());
  TUnitWorkResult result = RunMaskedItem(item, &sink);
  // Reached only if the run did not throw, so a partial file is never committed.
  out.Commit();
  return result;
}

std::vector<TKnownFailure> ReadKnownFailuresFile(const std::string& path) {
  std::error_code error;
  // status follows symbolic links, so a link to a regular file is accepted.
  const auto status = std::filesystem::status(path, error);
  if (error) throw TWorkbenchError("cannot open the known-failures file " + path + ": " + error.message());
  // A directory reads as nothing and a device such as /dev/zero never ends.
  if (!std::filesystem::is_regular_file(status))
    throw TWorkbenchError("the known-failures file " + path + " is not a regular file");
  std::ifstream in(path);
  if (!in) throw TWorkbenchError("cannot open the known-failures file " + path + ": " + std::strerror(errno));
  std::ostringstream text;
  // An empty file inserts nothing, which sets the fail bit of `text`; its string is still empty
  // and gives no entries.
  text << in.rdbuf();
  if (in.bad()) throw TWorkbenchError(path + ": cannot be read");
  return ReadKnownFailures(text.str(), path);
}

std::vector<std::string> UnitCaseFileNames(const TUnitSettings& settings) {
  std::vector<std::string> names;
  for (TX87Operation operation : AllX87Operations)
    for (TSweepWidth width : AllWidths)
      if (settings.Selected(operation, width))
        for (unsigned rounding = 0; rounding < 4; ++rounding)
          names.push_back(UnitCaseFileName(operation, width, rounding));
  return names;
}

// The cast from k relies on the kinds being numbered from 0 without gaps up to UnitKindCount.
std::vector<std::string> UnitReproducerFileNames() {
  std::vector<std::string> names;
  for (TX87Operation operation : AllX87Operations)
    for (TSweepWidth width : AllWidths)
      for (std::size_t k = 0; k < UnitKindCount; ++k)
        names.push_back(UnitReproducerFileName(operation, width, static_cast<TUnitKind>(k)));
  return names;
}

// The files are written one by one, and nothing here removes the earlier ones if a later one
// throws.
std::vector<std::string> WriteUnitReproducers(const TUnitReport& report, const std::string& folder) {
  MakeUnitWriteFolder(folder);
  std::vector<std::string> names;
  for (const TUnitReproducerFile& file : UnitReproducerFiles(report)) {
    WriteOutputFile((std::filesystem::path(folder) / file.name).string(), file.program);
    names.push_back(file.name);
  }
  return names;
}
