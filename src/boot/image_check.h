// The unit check as the image runs it: the Linux program's flow (unit_check.cpp) with the image's
// fault path. The work items run one after the other, each with the guest's faults caught and a
// deadline: a group whose probes raise an exception the check did not expect is reported as
// crashed ("crashed (#UD at 0x00104A30)"), one that gives no result in time as hung, and the
// others still run.
#pragma once

#include <string>
#include <vector>

#include "boot/exception_delivery.h"
#include "harness/unit/unit_check.h"

TUnitReport RunImageCheck(const TUnitSettings& settings, std::vector<TKnownFailure> known);
// The report's TAP, then a test point per exception-delivery probe.
std::string ImageCheckTap(const TUnitReport& report, const std::vector<TDeliveryResult>& delivery);
