#include "boot/machine_exit.h"

#include "boot/console.h"
#include "boot/port_io.h"

namespace {

constexpr const char* StatusText[] = {"0 (conforms)", "1 (does not conform)", "2 (could not run)"};

}  // namespace

void BootExit(TBootStatus status) {
  const int value = static_cast<int>(status);
  ConsoleWrite("roundbench-unit: exit status ");
  ConsoleWrite(StatusText[value]);
  ConsoleWrite("\n");
  // The last byte out of the serial line before the machine stops (Bochs would lose it).
  for (int spin = 0; spin < 1000000 && !(InByte(0x3F8 + 5) & 0x40); ++spin) {
  }
  OutByte(0x501, static_cast<std::uint8_t>(value));
  OutByte(0xF4, static_cast<std::uint8_t>(value));
  for (char c : {'S', 'h', 'u', 't', 'd', 'o', 'w', 'n'}) OutByte(0x8900, static_cast<std::uint8_t>(c));
  for (;;) asm volatile("cli; hlt");
}
