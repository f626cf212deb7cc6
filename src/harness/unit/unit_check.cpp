/*
 * Runs the whole check: it reads the known failures, builds the work items from the model or a
 * case folder, runs each item in a child process and gathers the results into one report.
 * RunItemInChild is the child's half; it returns its result as encoded bytes, because what it
 * writes in memory stays in its own process. Items, child results and decoded results share one
 * index, which is how a crash or a hang is tied to the item that caused it.
 */
#include "harness/unit/unit_check.h"

#include <algorithm>
#include <cctype>

#include <unistd.h>

#include "core/errors.h"
#include "harness/isolation/child_result.h"
#include "harness/unit/unit_case_folder.h"
#include "harness/unit/unit_report.h"
#include "harness/unit/unit_system.h"

namespace {

// One item in its child process: its result as bytes, its case file written when asked.
std::string RunItemInChild(const TUnitWorkItem& item, const TUnitSettings& settings) {
  const double start = UnitClockSeconds();
  if (const auto& fault = settings.injectedFault;
      fault && fault->operation == item.operation && fault->width == item.width) {
    if (!fault->hangs) __builtin_trap();
    // pause returns once a signal handler has returned, so the loop keeps the child waiting until
    // the time limit ends it.
    for (;;) pause();
  }
  TUnitWorkResult result;
  if (!settings.writeDir.empty() && !item.groupPasses)
    result = RunMaskedItemWritten(item, settings.writeDir);
  else
    WithSigfpeCaught([&] { result = RunUnitWorkItem(item, nullptr); });
  // Set after the run, because either branch above replaces the whole result.
  result.seconds = UnitClockSeconds() - start;
  return EncodeResult(result);
}

}  // namespace

TX87Operation UnitOperationNamed(const std::string& name) {
  if (const std::optional<TX87Operation> operation = X87OperationNamed(name)) return *operation;
  std::string names;
  for (TX87Operation operation : AllX87Operations) {
    std::string spelled(X87OperationName(operation));
    // "FISTP m16" becomes "fistp-m16", one word on a command line.
    std::ranges::transform(spelled, spelled.begin(), [](char c) { return c == ' ' ? '-' : std::tolower(c); });
    names.append(names.empty() ? "" : operation == AllX87Operations.back() ? " or " : ", ").append(spelled);
  }
  throw TWorkbenchError("unknown operation '" + name + "' (" + names + ")");
}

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

  // Each item in a process of its own: a crash or a hang of the unit loses that item alone.
  const std::vector<TChildProcessResult> isolated =
      RunInParallelChildProcesses(items.size(), settings.threads, settings.hangSeconds,
                                  [&](std::size_t i) { return RunItemInChild(items[i], settings); });
  std::vector<TUnitWorkResult> results(items.size());
  // A failed child has no bytes to decode, so its result is made from the item and the failure
  // text.
  for (std::size_t i = 0; i < items.size(); ++i)
    results[i] = isolated[i].failure.empty() ? DecodeResult<TUnitWorkResult>(isolated[i].bytes)
                                             : FailedUnitWorkResult(items[i], isolated[i].failure, isolated[i].hung);

  TUnitReport report = GatherUnitReport(settings, cpu, items, results);
  report.notProbed.insert(report.notProbed.end(), missing.begin(), missing.end());
  // Comes after the gathering, because it marks kinds that the report must already hold.
  ApplyKnownFailures(report, std::move(known));
  report.seconds = UnitClockSeconds() - start;
  return report;
}
