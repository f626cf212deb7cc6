// What the unit check needs of the operating system, behind one small seam: child processes to
// run the work items in, a clock, and SIGFPE caught around an unmasked probe. unit_system.cpp holds them
// for Linux; a freestanding build gives its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "harness/unit/x87_probe.h"

// What a piece of work run in a process of its own gave: the bytes it returned, or why there are
// none ("crashed (SIGILL at 0x401a2c)", "hung (no result after 120 s)", "ended the process
// (status 1)").
struct TChildProcessResult {
  std::string bytes;
  std::string failure;
  bool hung = false;
};
// Runs work(i) for each i below count, each in a child process of its own (up to `parallel` at
// once, 0: one per core), so that a crash or a hang of one loses that one alone; a child that
// runs longer than `hangSeconds` is killed. Called with no other thread running (it forks).
std::vector<TChildProcessResult> RunInParallelChildProcesses(std::size_t count, unsigned parallel, double hangSeconds,
                                                             const std::function<std::string(std::size_t)>& work);

// Seconds from a steady clock.
double UnitClockSeconds();

// The x87 state a SIGFPE handler sees (the state saved in the signal frame).
struct TUnitHandlerState {
  std::uint16_t controlWord = 0, statusWord = 0;
  std::uint8_t tags = 0;                    // one bit per physical register: 1 holds a value, 0 empty
  std::uint16_t opcode = 0;                 // FOP: the last non-control instruction's opcode, 11 bits
  std::uint64_t instruction = 0, data = 0;  // FIP and FDP: its address and its operand's
  TExtendedBits st[8] = {};                 // ST(0) ... ST(7)
};

// What reached the SIGFPE handler: the si_code (Linux's numbering, below), the address, the
// x87 state.
struct TUnitSignal {
  bool caught = false;
  int code = 0;
  const void* address = nullptr;
  TUnitHandlerState state;
};
inline constexpr int FpeUnderflowCode = 5;  // FPE_FLTUND: Linux's code for DE too
inline constexpr int FpeInexactCode = 6;    // FPE_FLTRES
inline constexpr int FpeInvalidCode = 7;    // FPE_FLTINV

// Runs body() with SIGFPE caught by RunProbeCatchingSigfpe, the handler before it restored after.
void WithSigfpeCaught(const std::function<void()>& body);
// Calls function(&probe), the probe filled in; a SIGFPE it raises (at the probe's FWAIT) is caught
// and left, the caller's control word and MXCSR loaded again. Only inside WithSigfpeCaught.
TUnitSignal RunProbeCatchingSigfpe(TX87Probe& probe, TX87ProbeFunction function);
