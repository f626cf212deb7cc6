#include "boot/image_check.h"

#include "core/width.h"
#include "harness/unit/unit_report.h"
#include "harness/unit/unit_system.h"
#include "harness/unit/unit_views.h"

namespace {

struct TItemCall {
  const TUnitWorkItem* item;
  TUnitWorkResult* result;
};

}  // namespace

TImageCheck RunImageCheck(const TUnitSettings& settings, std::vector<TKnownFailure> known) {
  const double start = UnitClockSeconds();
  const TUnitCpu cpu = settings.cpu ? *settings.cpu : UnitCpu();
  std::vector<TUnitWorkItem> items = UnitItemsFromModel(settings);
  FitItemsToCpu(items, cpu);
  std::vector<TUnitWorkResult> results(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    TItemCall call{&items[i], &results[i]};
    const TCaughtFault fault = RunCatchingFaults(
        [](void* argument) {
          auto* c = static_cast<TItemCall*>(argument);
          *c->result = RunMaskedItem(*c->item, nullptr);
        },
        &call);
    if (!fault.caught) continue;
    // The probe's state is whatever the fault left; the group's figures so far are dropped.
    results[i] = {};
    NoteUnitFault(fault, items[i].operation, items[i].width);
  }
  TImageCheck check;
  WithSigfpeCaught([&] { check.report = GatherUnitReport(settings, cpu, items, results); });
  ApplyKnownFailures(check.report, std::move(known));
  check.report.seconds = UnitClockSeconds() - start;
  check.faults = UnitFaults();
  return check;
}

std::string ImageCheckText(const TImageCheck& check) {
  std::string text = UnitReportText(check.report);
  for (const TUnitFault& fault : check.faults)
    text += std::string(X87OperationName(fault.operation)) + " " + std::string(RoundWidthName(fault.width)) + ": " + fault.what + "\n";
  return text;
}
