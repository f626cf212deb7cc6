// How the guest's x87 delivers an unmasked exception: #MF at the next waiting instruction with
// CR0.NE set, and FERR#/IRQ13 with it clear (the PC's way since the 80287). Each is probed on
// its own (an invalid FISTP m16 with IE unmasked, then FWAIT) and reported apart.
#pragma once

#include <cstdint>
#include <string>

struct TDeliveryResult {
  const char* path;  // "#MF (CR0.NE set)" or "FERR#/IRQ13 (CR0.NE clear)"
  bool conforms = false;
  std::string observed;  // what came, in words
};

// Each probe alone. The FERR# path twice: with IRQ13 masked during the FWAIT, the request
// latched in the interrupt controller and taken when IRQ13 is then unmasked; and, as DOS runs,
// with IRQ13 unmasked at the FWAIT, which some emulators do not survive (qemu-system 7.2).
TDeliveryResult ProbeNativeErrorDelivery();
TDeliveryResult ProbeLatchedFerrDelivery();
TDeliveryResult ProbeFerrDelivery();
std::string DeliveryResultText(const TDeliveryResult& result);
