/*
 * Takes the work items from the model, fits them to the processor and runs each through RunItem,
 * whose single void pointer carries a TItemCall. Results lie in a vector parallel to the items; a
 * caught fault overwrites its item's slot with a failed result, so the gathered report has an
 * entry for crashed and hung items too. Known failures are applied only after gathering.
 */
#include "boot/image_check.h"

#include <cmath>

#include "boot/interrupts.h"
#include "core/text_format.h"
#include "harness/unit/unit_report.h"
#include "harness/unit/unit_system.h"
#include "harness/unit/unit_views.h"

namespace {

struct TItemCall {
  const TUnitWorkItem* item;
  TUnitWorkResult* result;
  const TUnitSettings* settings;
};

void RunItem(void* argument) {
  auto* c = static_cast<TItemCall*>(argument);
  if (const auto& fault = c->settings->injectedFault;
      fault && fault->operation == c->item->operation && fault->width == c->item->width) {
    // UD2 raises #UD, so the item is reported as crashed; the loop below is left only through the
    // timer's deadline.
    if (!fault->hangs) asm volatile("ud2");
    for (;;) asm volatile("pause");
  }
  *c->result = RunUnitWorkItem(*c->item, nullptr);
}

}  // namespace

TUnitReport RunImageCheck(const TUnitSettings& settings, std::vector<TKnownFailure> known) {
  const double start = UnitClockSeconds();
  const TUnitCpu cpu = settings.cpu ? *settings.cpu : UnitCpu();
  std::vector<TUnitWorkItem> items = UnitItemsFromModel(settings);
  FitItemsToCpu(items, cpu);
  std::vector<TUnitWorkResult> results(items.size());
  // Rounded up, as RunCatchingFaults counts whole seconds and takes 0 as no deadline: 0.5 becomes
  // 1, where a plain cast would give 0.
  const auto hangSeconds = static_cast<unsigned>(std::ceil(settings.hangSeconds));
  WithSigfpeCaught([&] {
    for (std::size_t i = 0; i < items.size(); ++i) {
      const double itemStart = UnitClockSeconds();
      TItemCall call{&items[i], &results[i], &settings};
      const TCaughtFault fault = RunCatchingFaults(RunItem, &call, false, hangSeconds);
      if (fault.caught) {
        const bool hung = fault.vector == VectorTimer;
        results[i] = FailedUnitWorkResult(
            items[i],
            hung ? Format("hung (no result after %.0f s)", settings.hangSeconds)
                 : "crashed (" + InterruptName(fault.vector) + " at " + HexText(fault.eip, 8) + ")",
            hung);
      }
      // Set after the branch above, which replaces the whole result, so that failed items keep
      // their time too.
      results[i].seconds = UnitClockSeconds() - itemStart;
    }
  });
  TUnitReport report = GatherUnitReport(settings, cpu, items, results);
  ApplyKnownFailures(report, std::move(known));
  report.seconds = UnitClockSeconds() - start;
  return report;
}

std::string ImageCheckTap(const TUnitReport& report, const std::vector<TDeliveryResult>& delivery) {
  std::vector<std::string> points;
  for (const TDeliveryResult& d : delivery)
    points.push_back(std::string(d.conforms ? "ok" : "not ok") + " %N - x87 exception delivery, " + d.path +
                     (d.conforms ? "" : "\n  ---\n  message: \"" + d.observed + "\"\n  ..."));
  return UnitReportTap(report, points);
}
