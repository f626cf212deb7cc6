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

namespace {

std::string GroupName(const TUnitFault& fault) {
  return std::string(X87OperationName(fault.operation)) + " " + std::string(RoundWidthName(fault.width));
}

}  // namespace

std::string ImageCheckTap(const TImageCheck& check, const std::vector<TDeliveryResult>& delivery) {
  std::vector<std::string> points;
  for (const TUnitFault& fault : check.faults)
    points.push_back("not ok %N - " + GroupName(fault) + " " + fault.what);
  for (const TDeliveryResult& d : delivery)
    points.push_back(std::string(d.conforms ? "ok" : "not ok") + " %N - x87 exception delivery, " + d.path +
                     (d.conforms ? "" : "\n  ---\n  message: \"" + d.observed + "\"\n  ..."));
  return UnitReportTap(check.report, points);
}

std::string ImageCheckText(const TImageCheck& check) {
  std::string text = UnitReportText(check.report);
  for (const TUnitFault& fault : check.faults)
    text += GroupName(fault) + ": " + fault.what + "\n";
  return text;
}
