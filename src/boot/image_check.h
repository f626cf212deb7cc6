// The unit check as the image runs it: the Linux program's flow (unit_check.cpp) with the image's
// fault path. Each work item runs with the guest's faults caught, so a group whose probes raise
// an exception the check did not expect is reported as crashed and the others still run.
#pragma once

#include <vector>

#include "boot/exception_delivery.h"
#include "boot/unit_faults.h"
#include "harness/unit/unit_check.h"

struct TImageCheck {
  TUnitReport report;
  std::vector<TUnitFault> faults;
  bool Conforms() const { return report.Conforms() && faults.empty(); }
};

TImageCheck RunImageCheck(const TUnitSettings& settings, std::vector<TKnownFailure> known);
// The report's lines, then a line per crashed group.
std::string ImageCheckText(const TImageCheck& check);
// The report's TAP, then a test point per crashed group and per exception-delivery probe.
std::string ImageCheckTap(const TImageCheck& check, const std::vector<TDeliveryResult>& delivery);
