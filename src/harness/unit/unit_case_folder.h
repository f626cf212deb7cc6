// The unit check's files: the case files of a folder read into work items, a work item run with
// its observed results written as a case file, and a known-failures file read.
#pragma once

#include <string>
#include <system_error>
#include <vector>

#include "harness/unit/unit_check.h"
#include "harness/unit/unit_masked_run.h"

// The names of the case files (*.txt) in `folder`, sorted; none when it cannot be listed, and
// `error` (if given) says why.
std::vector<std::string> UnitCaseFilesIn(const std::string& folder, std::error_code* error = nullptr);

// An item per operation, width and rounding of the case files (*.txt) of settings.casesDir, in
// the order of the files' names. Throws TWorkbenchError for a folder that cannot be read, a
// malformed file and a file with no cases. The operations, widths and roundings selected (all, by
// default) that no file has cases of are added to `missing`.
std::vector<TUnitWorkItem> UnitItemsFromFolder(const TUnitSettings& settings, std::vector<TUnitNotProbed>& missing);

// Makes the folder (and its parents) to write case files into; throws TWorkbenchError.
void MakeUnitWriteFolder(const std::string& folder);
// Runs the item, writing its case file into `folder` whole (nothing is left on a failure);
// throws TWorkbenchError when the file cannot be written.
TUnitWorkResult RunMaskedItemWritten(const TUnitWorkItem& item, const std::string& folder);

// The names of the case files a run with `settings` writes into its writeDir: one per selected
// operation and width under each rounding.
std::vector<std::string> UnitCaseFileNames(const TUnitSettings& settings);
// Every name WriteUnitReproducers may give a file: one per operation, width and kind.
std::vector<std::string> UnitReproducerFileNames();

// Writes a self-checking program (unit_reproducer_program.h) for each kind of each group of the
// report into `folder` (made if need be); returns the files' names. Throws TWorkbenchError.
std::vector<std::string> WriteUnitReproducers(const TUnitReport& report, const std::string& folder);

// The lines of a known-failures file (ReadKnownFailures); throws TWorkbenchError.
std::vector<TKnownFailure> ReadKnownFailuresFile(const std::string& path);
