#include "boot/console.h"

#include <cstdint>
#include <cstring>

#include "boot/port_io.h"

namespace {

constexpr std::uint16_t Com1 = 0x3F8;
constexpr std::uint8_t LineStatusEmpty = 0x20;  // the transmitter holding register is empty

volatile std::uint16_t* const Screen = reinterpret_cast<volatile std::uint16_t*>(0xB8000);
constexpr int Columns = 80, Rows = 25;
constexpr std::uint16_t Attribute = 0x0700;  // light grey on black
int row = 0, column = 0;

void SerialByte(char c) {
  // A UART that never empties (none here) must not hang the check: give up after a while.
  for (int spin = 0; spin < 1000000 && !(InByte(Com1 + 5) & LineStatusEmpty); ++spin) {
  }
  OutByte(Com1, static_cast<std::uint8_t>(c));
}

void NewLine() {
  column = 0;
  if (++row < Rows) return;
  row = Rows - 1;
  for (int i = 0; i < (Rows - 1) * Columns; ++i) Screen[i] = Screen[i + Columns];
  for (int i = 0; i < Columns; ++i) Screen[(Rows - 1) * Columns + i] = Attribute | ' ';
}

void ScreenByte(char c) {
  if (c == '\n') return NewLine();
  if (column == Columns) NewLine();
  Screen[row * Columns + column++] = Attribute | static_cast<std::uint8_t>(c);
}

// The blinking cursor after the last character written (the CRT controller's cursor location).
void PlaceCursor() {
  const auto at = static_cast<std::uint16_t>(row * Columns + column);
  OutByte(0x3D4, 0x0F);
  OutByte(0x3D5, static_cast<std::uint8_t>(at));
  OutByte(0x3D4, 0x0E);
  OutByte(0x3D5, static_cast<std::uint8_t>(at >> 8));
}

}  // namespace

void StartConsole() {
  OutByte(Com1 + 1, 0x00);  // no UART interrupts
  OutByte(Com1 + 3, 0x80);  // the divisor latch
  OutByte(Com1 + 0, 0x01);  // 115200 baud
  OutByte(Com1 + 1, 0x00);
  OutByte(Com1 + 3, 0x03);  // 8 bits, no parity, one stop bit
  OutByte(Com1 + 2, 0xC7);  // FIFOs on and cleared
  OutByte(Com1 + 4, 0x03);  // DTR and RTS
  for (int i = 0; i < Columns * Rows; ++i) Screen[i] = Attribute | ' ';
}

void ConsoleWrite(std::string_view text) {
  for (char c : text) {
    if (c == '\n') SerialByte('\r');
    SerialByte(c);
    ScreenByte(c);
  }
  PlaceCursor();
}
