// The image's clock: the time-stamp counter, its rate measured once against the PIT (channel 2,
// 1.193182 MHz, counted down by polling). Under an emulator it is the guest's time, which is the
// time a user of the emulator waits. Without a TSC (a 486) it reads 0.
#pragma once

void StartClock(bool hasTsc);
double ClockSeconds();
