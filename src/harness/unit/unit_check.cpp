#include "harness/unit/unit_check.h"

#include <mutex>

#include "core/errors.h"
#include "harness/unit/unit_case_folder.h"
#include "harness/unit/unit_report.h"
#include "harness/unit/unit_system.h"

TUnitReport RunUnitCheck(const TUnitSettings& settings) {
  const double start = UnitClockSeconds();
  std::vector<TKnownFailure> known;
  if (!settings.knownFailuresFile.empty()) known = ReadKnownFailuresFile(settings.knownFailuresFile);
  const TUnitCpu cpu = settings.cpu ? *settings.cpu : UnitCpu();
  std::vector<TUnitNotProbed> missing;
  std::vector<TUnitWorkItem> items =
      settings.casesDir.empty() ? UnitItemsFromModel(settings) : UnitItemsFromFolder(settings, missing);
  FitItemsToCpu(items, cpu);
  if (!settings.writeDir.empty()) MakeUnitWriteFolder(settings.writeDir);

  std::vector<TUnitWorkResult> results(items.size());
  std::mutex failureLock;
  std::string failure;
  RunOnThreads(items.size(), settings.threads, [&](std::size_t i) {
    const double itemStart = UnitClockSeconds();
    if (settings.writeDir.empty()) {
      results[i] = RunMaskedItem(items[i], nullptr);
    } else {
      try {
        results[i] = RunMaskedItemWritten(items[i], settings.writeDir);
      } catch (const TWorkbenchError& error) {
        std::lock_guard lock(failureLock);
        failure = error.what();
      }
    }
    results[i].seconds = UnitClockSeconds() - itemStart;
  });
  if (!failure.empty()) throw TWorkbenchError(failure);

  TUnitReport report;
  WithSigfpeCaught([&] { report = GatherUnitReport(settings, cpu, items, results, UnitClockSeconds); });
  report.notProbed.insert(report.notProbed.end(), missing.begin(), missing.end());
  ApplyKnownFailures(report, std::move(known));
  report.seconds = UnitClockSeconds() - start;
  return report;
}
