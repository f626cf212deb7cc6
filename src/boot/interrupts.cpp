#include "boot/interrupts.h"

#include <cstring>

#include "boot/console.h"
#include "boot/machine_exit.h"
#include "boot/port_io.h"

extern "C" {
extern const std::uint32_t InterruptStubs[48];
struct TJumpBuffer {
  std::uint32_t ebx, esi, edi, ebp, esp, eip;
};
int BootSetJump(TJumpBuffer* buffer) __attribute__((returns_twice));
[[noreturn]] void BootLongJump(TJumpBuffer* buffer, int value);
void BootInterrupt(TInterruptFrame* frame);
}

namespace {

struct TGate {
  std::uint16_t offsetLow, selector;
  std::uint8_t zero, type;
  std::uint16_t offsetHigh;
};
static_assert(sizeof(TGate) == 8);

TGate idt[48];
constexpr std::uint8_t InterruptGate = 0x8E;  // present, ring 0, 32-bit interrupt gate
constexpr std::uint16_t CodeSelector = 0x08;

constexpr std::uint16_t MasterCommand = 0x20, MasterData = 0x21, SlaveCommand = 0xA0, SlaveData = 0xA1;
constexpr std::uint8_t EndOfInterrupt = 0x20;
constexpr std::uint16_t FerrLatch = 0xF0;  // a write clears the x87's busy latch after FERR#

// The catch points of the RunCatchingFaults calls in progress, innermost last.
struct TCatchPoint {
  TJumpBuffer jump;
  TCaughtFault caught;
  bool irq13;
  std::uint32_t deadline;  // in timer ticks, 0: none
};
constexpr int CatchDepth = 4;
TCatchPoint catchPoints[CatchDepth];
volatile int catchDepth = 0;

// The PIT's channel 0 at 100 Hz, counted by IRQ0, for the deadlines.
constexpr unsigned TicksPerSecond = 100;
constexpr std::uint16_t PitChannel0 = 0x40, PitCommand = 0x43;
volatile std::uint32_t ticks = 0;

void RemapInterruptControllers() {
  OutByte(MasterCommand, 0x11);  // initialise, four words follow
  OutByte(SlaveCommand, 0x11);
  OutByte(MasterData, 32);    // IRQ0-7 at 32
  OutByte(SlaveData, 40);     // IRQ8-15 at 40
  OutByte(MasterData, 0x04);  // the slave on IRQ2
  OutByte(SlaveData, 0x02);
  OutByte(MasterData, 0x01);  // 8086 mode
  OutByte(SlaveData, 0x01);
  OutByte(MasterData, 0xFF);  // everything masked
  OutByte(SlaveData, 0xFF);
}

// IRQ0 (the PIT's channel 0) while a deadline runs, IRQ13 (FERR#) while its probe runs.
void SetInterruptMasks(bool timer, bool ferr) {
  OutByte(MasterData, static_cast<std::uint8_t>(0xFF & ~(timer ? 0x01 : 0) & ~(ferr ? 0x04 : 0)));  // IRQ2: the cascade
  OutByte(SlaveData, ferr ? 0xDF : 0xFF);  // IRQ13 is the slave's line 5
}

void Acknowledge(unsigned vector) {
  if (vector >= 40) OutByte(SlaveCommand, EndOfInterrupt);
  OutByte(MasterCommand, EndOfInterrupt);
}

std::string Hex(std::uint32_t value) {
  constexpr char digits[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += digits[(value >> shift) & 15];
  return text;
}

[[noreturn]] void Unexpected(unsigned vector, std::uint32_t eip, std::uint32_t error) {
  ConsoleWrite("roundbench-unit: unexpected " + InterruptName(vector) + " at " + Hex(eip) + " (error code " +
               Hex(error) + ")\n");
  BootExit(TBootStatus::Unusable);
}

// The masks and the interrupt flag for the innermost catch point (none: everything masked).
void ArmInnermost() {
  if (catchDepth == 0) {
    asm volatile("cli");
    SetInterruptMasks(false, false);
    return;
  }
  const TCatchPoint& point = catchPoints[catchDepth - 1];
  bool timer = false;
  for (int i = 0; i < catchDepth; ++i) timer |= catchPoints[i].deadline != 0;
  SetInterruptMasks(timer, point.irq13);
  if (timer || point.irq13) asm volatile("sti");
}

// Catches the interrupted code's fault at the innermost catch point and goes back there.
[[noreturn]] void CatchAtInnermost(unsigned vector, const TInterruptFrame& frame) {
  catchDepth = catchDepth - 1;
  TCatchPoint& point = catchPoints[catchDepth];
  point.caught = {true, vector, frame.error, frame.eip, {}, 0, 0};
  asm volatile("fnsave %0" : "=m"(point.caught.x87State));
  std::memcpy(&point.caught.x87Control, point.caught.x87State + 0, 2);
  std::memcpy(&point.caught.x87Status, point.caught.x87State + 4, 2);
  BootLongJump(&point.jump, 1);
}

}  // namespace

void StartInterrupts() {
  for (unsigned v = 0; v < 48; ++v) {
    const std::uint32_t address = InterruptStubs[v];
    idt[v] = {static_cast<std::uint16_t>(address), CodeSelector, 0, InterruptGate,
              static_cast<std::uint16_t>(address >> 16)};
  }
  struct __attribute__((packed)) {
    std::uint16_t limit;
    std::uint32_t base;
  } pointer{sizeof idt - 1, reinterpret_cast<std::uint32_t>(idt)};
  asm volatile("lidt %0" : : "m"(pointer));
  RemapInterruptControllers();
  constexpr std::uint16_t divisor = 1193182 / TicksPerSecond;
  OutByte(PitCommand, 0x34);  // channel 0, both bytes, mode 2 (a rate generator)
  OutByte(PitChannel0, divisor & 0xFF);
  OutByte(PitChannel0, divisor >> 8);
}

std::string InterruptName(unsigned vector) {
  static constexpr const char* names[32] = {
      "#DE",   "#DB",   "NMI",   "#BP",   "#OF",       "#BR",   "#UD",   "#NM",   "#DF",   "vector 9", "#TS",
      "#NP",   "#SS",   "#GP",   "#PF",   "vector 15", "#MF",   "#AC",   "#MC",   "#XM",   "#VE",      "#CP",
      nullptr, nullptr, nullptr, nullptr, nullptr,     nullptr, nullptr, nullptr, nullptr, nullptr};
  if (vector < 32 && names[vector]) return names[vector];
  if (vector >= 32 && vector < 48) return "IRQ" + std::to_string(vector - 32);
  return "vector " + std::to_string(vector);
}

TCaughtFault RunCatchingFaults(void (*function)(void*), void* argument, bool irq13, unsigned seconds) {
  if (catchDepth == CatchDepth) {
    ConsoleWrite("roundbench-unit: faults caught too deep\n");
    BootExit(TBootStatus::Unusable);
  }
  TCatchPoint& point = catchPoints[catchDepth];
  point.caught = {};
  point.irq13 = irq13;
  point.deadline = seconds > 0 ? ticks + seconds * TicksPerSecond + 1 : 0;
  if (BootSetJump(&point.jump) == 0) {
    catchDepth = catchDepth + 1;
    ArmInnermost();
    function(argument);
    // An IRQ13 raised by the last instruction is taken after it: give it a moment to arrive.
    if (irq13)
      for (int i = 0; i < 1000; ++i) asm volatile("nop");
    asm volatile("cli");
    catchDepth = catchDepth - 1;
  }
  // After a fault the handler has left the depth at this point's.
  ArmInnermost();
  return point.caught;
}

bool Irq13Requested() {
  OutByte(SlaveCommand, 0x0A);  // read the request register next
  return (InByte(SlaveCommand) & 0x20) != 0;
}

void TakeIrq13() {
  TCatchPoint& point = catchPoints[catchDepth - 1];
  point.irq13 = true;
  ArmInnermost();
  for (int i = 0; i < 1000; ++i) asm volatile("nop");
  asm volatile("cli");
  point.irq13 = false;
  ArmInnermost();
}

void DiscardStaleFerr() {
  // Only where one is latched: the latch cleared lowers IRQ13, and the request the slave
  // controller holds is taken here, with nothing expecting it (BootInterrupt acknowledges it).
  // Port 0xF0 is left alone otherwise: a write there may also assert IGNNE#, which would hide
  // the probe's own FERR#.
  if (!Irq13Requested()) return;
  OutByte(FerrLatch, 0);
  SetInterruptMasks(false, true);
  asm volatile("sti");
  for (int i = 0; i < 1000; ++i) asm volatile("nop");
  asm volatile("cli");
  ArmInnermost();
}

void PassFaultOutward(const TCaughtFault& fault) {
  if (catchDepth == 0) Unexpected(fault.vector, fault.eip, fault.error);
  asm volatile("cli");
  catchDepth = catchDepth - 1;
  TCatchPoint& outer = catchPoints[catchDepth];
  outer.caught = fault;
  BootLongJump(&outer.jump, 1);
}

void BootInterrupt(TInterruptFrame* frame) {
  const unsigned vector = frame->vector;
  if (vector == VectorTimer) {
    ticks = ticks + 1;
    Acknowledge(vector);
    // The deadline of the outermost point that set one has passed: the work there hangs.
    for (int i = 0; i < catchDepth; ++i)
      if (catchPoints[i].deadline != 0 && ticks >= catchPoints[i].deadline) {
        catchDepth = i + 1;
        CatchAtInnermost(vector, *frame);
      }
    return;
  }
  if (vector >= 32 && vector != VectorIrq13) {
    // A masked line's spurious interrupt (IRQ7, IRQ15) or a stray one: nothing to do.
    if (vector != 39 && vector != 47) Acknowledge(vector);
    return;
  }
  if (vector == VectorIrq13) {
    // FERR#: the latch cleared; caught where a catch point expects it, else left pending.
    OutByte(FerrLatch, 0);
    Acknowledge(vector);
    if (catchDepth > 0 && catchPoints[catchDepth - 1].irq13) CatchAtInnermost(vector, *frame);
    return;
  }
  if (catchDepth > 0) CatchAtInnermost(vector, *frame);
  Unexpected(vector, frame->eip, frame->error);
}
