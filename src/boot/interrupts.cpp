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

TJumpBuffer catchPoint;
volatile bool catching = false;
TCaughtFault caught;

void RemapInterruptControllers() {
  OutByte(MasterCommand, 0x11);  // initialise, four words follow
  OutByte(SlaveCommand, 0x11);
  OutByte(MasterData, 32);       // IRQ0-7 at 32
  OutByte(SlaveData, 40);        // IRQ8-15 at 40
  OutByte(MasterData, 0x04);     // the slave on IRQ2
  OutByte(SlaveData, 0x02);
  OutByte(MasterData, 0x01);     // 8086 mode
  OutByte(SlaveData, 0x01);
  OutByte(MasterData, 0xFF);     // everything masked
  OutByte(SlaveData, 0xFF);
}

void UnmaskIrq13(bool unmask) {
  OutByte(MasterData, unmask ? 0xFB : 0xFF);  // IRQ2, the cascade
  OutByte(SlaveData, unmask ? 0xDF : 0xFF);   // IRQ13 is the slave's line 5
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
}

std::string InterruptName(unsigned vector) {
  static constexpr const char* names[32] = {
      "#DE", "#DB", "NMI", "#BP", "#OF", "#BR", "#UD", "#NM", "#DF", "vector 9", "#TS", "#NP", "#SS", "#GP", "#PF", "vector 15",
      "#MF", "#AC", "#MC", "#XM", "#VE", "#CP", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  if (vector < 32 && names[vector]) return names[vector];
  if (vector >= 32 && vector < 48) return "IRQ" + std::to_string(vector - 32);
  return "vector " + std::to_string(vector);
}

TCaughtFault RunCatchingFaults(void (*function)(void*), void* argument, bool irq13) {
  caught = {};
  if (BootSetJump(&catchPoint) == 0) {
    catching = true;
    if (irq13) {
      UnmaskIrq13(true);
      asm volatile("sti");
    }
    function(argument);
    // An IRQ13 raised by the last instruction is taken after it: give it a moment to arrive.
    if (irq13)
      for (int i = 0; i < 1000; ++i) asm volatile("nop");
  }
  asm volatile("cli");
  catching = false;
  if (irq13) UnmaskIrq13(false);
  return caught;
}

void BootInterrupt(TInterruptFrame* frame) {
  const unsigned vector = frame->vector;
  if (vector >= 32 && vector != VectorIrq13) {
    // A masked line's spurious interrupt (IRQ7, IRQ15) or a stray one: nothing to do.
    if (vector != 39 && vector != 47) Acknowledge(vector);
    return;
  }
  if (catching) {
    catching = false;
    caught = {true, vector, frame->error, frame->eip, {}, 0, 0};
    asm volatile("fnsave %0" : "=m"(caught.x87State));
    std::memcpy(&caught.x87Control, caught.x87State + 0, 2);
    std::memcpy(&caught.x87Status, caught.x87State + 4, 2);
    if (vector == VectorIrq13) {
      OutByte(FerrLatch, 0);
      Acknowledge(vector);
    }
    BootLongJump(&catchPoint, 1);
  }
  if (vector == VectorIrq13) {
    // FERR# while nothing expects it: the latch cleared and the exception left pending.
    OutByte(FerrLatch, 0);
    Acknowledge(vector);
    return;
  }
  ConsoleWrite("roundbench-unit: unexpected " + InterruptName(vector) + " at " + Hex(frame->eip) + " (error code " +
               Hex(frame->error) + ")\n");
  BootExit(TBootStatus::Unusable);
}
