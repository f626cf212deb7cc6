// The guest's own interrupt table: every exception and the sixteen IRQs (remapped to 32-47, all
// masked but IRQ13 while the FERR# path is probed and IRQ0, the PIT at 100 Hz, while a deadline
// runs) go to one handler. A fault or IRQ13 that
// comes while RunCatchingFaults runs a function is caught and returned as data, the function
// left where it was; anything else ends the image with the exception's name and address.
#pragma once

#include <cstdint>
#include <string>

struct TInterruptFrame {
  std::uint32_t edi, esi, ebp, esp, ebx, edx, ecx, eax;  // pushal
  std::uint32_t vector, error;
  std::uint32_t eip, cs, eflags;  // pushed by the processor
};

inline constexpr unsigned VectorMathFault = 16;
inline constexpr unsigned VectorTimer = 32, VectorIrq13 = 32 + 13;

struct TCaughtFault {
  bool caught = false;
  unsigned vector = 0;
  std::uint32_t error = 0;
  std::uint32_t eip = 0;
  // The x87 state as the handler found it: FNSAVE's 32-bit protected-mode image (control word at
  // 0, status word at 4, tag word at 8, FIP at 12, FOP in the high half of the word at 16, FDP at
  // 20, ST(0) ... ST(7) from 28), and its two words.
  std::uint8_t x87State[108] = {};
  std::uint16_t x87Status = 0;
  std::uint16_t x87Control = 0;
};

void StartInterrupts();

// Runs function(argument). Calls nest (a few deep): the innermost catches. A fault or IRQ13 on
// the way is caught: the x87 state is saved and the
// unit reinitialised (FNSAVE, as an operating system gives a signal handler a clean unit), IRQ13's
// latch cleared and the interrupt acknowledged, and the function abandoned. `irq13` unmasks IRQ13
// and enables interrupts while the function runs.
TCaughtFault RunCatchingFaults(void (*function)(void*), void* argument, bool irq13 = false, unsigned seconds = 0);
// Whether the slave controller holds a request of IRQ13 (its request register, IRQ13 masked).
bool Irq13Requested();
// Inside the function RunCatchingFaults runs: unmasks IRQ13 and enables interrupts, so that a
// request the controller holds is taken now, caught by that RunCatchingFaults; returns if none
// comes.
void TakeIrq13();
// Takes away an IRQ13 requested before (the BIOS or the loader may leave one latched), so that
// the FERR# probe sees its own.
void DiscardStaleFerr();
// Hands a fault caught by the innermost RunCatchingFaults to the one around it, as if raised
// there (a fault the inner caller did not expect); with none around it, ends the image.
[[noreturn]] void PassFaultOutward(const TCaughtFault& fault);
// Whether the slave controller holds a request of IRQ13 (its request register, IRQ13 masked).
bool Irq13Requested();
// Inside the function RunCatchingFaults runs: unmasks IRQ13 and enables interrupts, so that a
// request the controller holds is taken now, caught by that RunCatchingFaults; returns if none
// comes.
void TakeIrq13();
// Takes away an IRQ13 requested before (the BIOS or the loader may leave one latched), so that
// the FERR# probe sees its own.
void DiscardStaleFerr();
// Hands a fault caught by the innermost RunCatchingFaults to the one around it, as if raised
// there (a fault the inner caller did not expect); with none around it, ends the image.
[[noreturn]] void PassFaultOutward(const TCaughtFault& fault);

// "#MF", "#UD", "#GP", "IRQ13", "vector 40" ...
std::string InterruptName(unsigned vector);
