// The way out of the image. qemu's isa-debug-exit device (at its default port 0x501, or at 0xf4
// where a guest's tests usually put it) ends qemu with the status 2 * value + 1; Bochs ends at
// "Shutdown" written to its port 0x8900; elsewhere the processor halts. Before that the status
// is printed, so an emulator with none of these still tells it.
#pragma once

// What the image ends with, as the value written to isa-debug-exit: qemu exits 1, 3 or 5.
enum class TBootStatus : int {
  Conforms = 0,
  DoesNotConform = 1,
  Unusable = 2,  // a command line or known-failures file the image cannot read, or an internal fault
};

[[noreturn]] void BootExit(TBootStatus status);
