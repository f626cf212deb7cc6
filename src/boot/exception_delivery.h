// How the guest's x87 delivers an unmasked exception: #MF at the next waiting instruction with
// CR0.NE set, and FERR#/IRQ13 with it clear (the PC's way since the 80287). Each is probed on
// its own (an invalid FISTP m16 with IE unmasked, then FWAIT) and reported apart.
#pragma once

#include <cstdint>
#include <string>

struct TDeliveryResult {
  const char* path;      // "#MF (CR0.NE set)" or "FERR#/IRQ13 (CR0.NE clear)"
  bool conforms = false;
  std::string observed;  // what came, in words
};

// Each probe alone: the FERR# path last, as some emulators do not survive it.
TDeliveryResult ProbeNativeErrorDelivery();
TDeliveryResult ProbeFerrDelivery();
std::string DeliveryResultText(const TDeliveryResult& result);
