#include "boot/boot_clock.h"

#include <cstdint>

#include "boot/port_io.h"

namespace {

constexpr std::uint16_t PitChannel2 = 0x42, PitCommand = 0x43, PitGate = 0x61;
constexpr unsigned PitHertz = 1193182;
constexpr std::uint16_t CalibrationTicks = 59659;  // 50 ms

double ticksPerSecond = 0;

std::uint64_t ReadTsc() {
  std::uint32_t low, high;
  asm volatile("rdtsc" : "=a"(low), "=d"(high));
  return (std::uint64_t{high} << 32) | low;
}

}  // namespace

void StartClock(bool hasTsc) {
  if (!hasTsc) return;
  // Channel 2 in mode 0 (a one-shot count down), its gate on and the speaker off; its output
  // (bit 5 of port 0x61) rises when the count reaches zero.
  OutByte(PitGate, static_cast<std::uint8_t>((InByte(PitGate) & ~0x02) | 0x01));
  OutByte(PitCommand, 0xB0);
  OutByte(PitChannel2, CalibrationTicks & 0xFF);
  OutByte(PitChannel2, CalibrationTicks >> 8);
  const std::uint64_t start = ReadTsc();
  // A PIT that never counts (none here) must not hang the image: no clock then.
  for (std::uint32_t spin = 0; !(InByte(PitGate) & 0x20); ++spin)
    if (spin > 100000000) return;
  const std::uint64_t ticks = ReadTsc() - start;
  ticksPerSecond = static_cast<double>(ticks) * PitHertz / CalibrationTicks;
}

double ClockSeconds() { return ticksPerSecond > 0 ? static_cast<double>(ReadTsc()) / ticksPerSecond : 0; }
