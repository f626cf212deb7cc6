// The x87 state a SIGFPE handler sees, read from an FNSAVE image in the 32-bit protected-mode
// layout (control word at 0, status word at 4, tag word at 8, FIP at 12, FOP in the high half of
// the word at 16, FDP at 20, ST(0) ... ST(7) from 28): the image's own fault handler takes one,
// and Linux's i386 signal frame begins with one.
#pragma once

#include <cstdint>

#include "harness/unit/unit_system.h"

TUnitHandlerState HandlerStateOfFnsave(const std::uint8_t* image);
